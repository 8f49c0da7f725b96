/*
 * Builds the About window's text from a title line with the program's version and a constant table
 * of licence lines. The entries carry no line ends; text_from_lines adds a line feed after each,
 * so an entry is one paragraph in the window. AboutText later finds the place for its link by
 * counting lines and characters, which ties the first entries of the table to constants in
 * info_windows.cpp.
 */
#include "info/about_file.h"

#include "info/text_lines.h"

#include "base/version.h"

namespace {

// One entry per line after the title line; paragraphs are single lines, the About window
// wraps them.
// clang-format off
constexpr QStringView about_lines[] = {
    u"",
    u"Copyright \u00A9 2023 Quellwave. All rights reserved.",
    u"",
    u"For updates visit Support at ", // the About window appends the link here
    u"",
    u"End-User License Agreement for this software",
    u"",
    u"This agreement is made between you and Quellwave about the TAVRO Serial Console (the \"software\"). By installing, copying or using the software you accept it. If you do not accept it, do not use the software.",
    u"",
    u"1. Licence. Quellwave grants you a non-exclusive, non-transferable licence to install and use the software in order to operate TAVRO laser controllers.",
    u"2. Restrictions. You may not sell, rent or sublicense the software, and you may not pass changed copies of it off as software of Quellwave.",
    u"3. Safe operation. The software sends commands to a laser controller; in Debug mode it lets any input through, including inputs that can put the system out of service. You are responsible for the commands you send and for operating the laser safely.",
    u"4. No warranty. The software is provided \"as is\", without warranty of any kind, express or implied.",
    u"5. Limitation of liability. As far as the law allows, Quellwave is not liable for any damage arising from the use of the software or from being unable to use it.",
    u"6. Other components. Parts of the software come from others under their own licences, which are given or referred to below. Where such a licence grants you more rights than this agreement, that licence applies to that part.",
    u"7. Termination. This licence ends when you break its terms; you must then delete every copy of the software.",
    u"",
    u"Colour theme \"quellwave\"",
    u"",
    u"MIT License",
    u"",
    u"Copyright (c) 2023 Quellwave",
    u"",
    u"Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated documentation files (the \"Software\"), to deal in the Software without restriction, including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the following conditions:",
    u"",
    u"The above copyright notice and this permission notice shall be included in all copies or substantial portions of the Software.",
    u"",
    u"THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.",
    u"",
    u"Qt toolkit",
    u"",
    u"The console's windows are made with the Qt toolkit, Copyright (C) The Qt Company Ltd. and other contributors. Qt is used under the GNU Lesser General Public License version 3 (LGPL-3.0), which you find at https://www.gnu.org/licenses/lgpl-3.0.html. The console uses Qt's libraries as separate shared libraries, so you may replace them with a build of your own. The source code of Qt is available from https://download.qt.io/ and, on Debian, in the source packages qt6-base, qt6-serialport and qt6-svg.",
};
// clang-format on

} // namespace

QString about_text()
{
    // arg() works on the title alone, before the joining, so a percent sign with a digit in the
    // licence text would stay as written. The title brings its own line feed because it does not
    // pass through text_from_lines; without it the empty first entry would end the title line, and
    // the link's line would move up from 5 to 4.
    return QStringLiteral("TAVRO Serial Console  - Version %1\n")
               .arg(QLatin1String(tavro_version)) +
           text_from_lines(about_lines);
}
