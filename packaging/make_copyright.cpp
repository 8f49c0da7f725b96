// Writes the package's copyright file, in Debian's machine-readable format, from the About
// window's own text, so that the package states exactly what the program shows.
//   make_copyright OUTPUT CONTACT SOURCE_URL
// Fails, and with it the build, when the About text no longer has the parts read here.

#include "info/about_file.h"

#include <QString>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view format_url =
    "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/";
// Counts the leading space that every continuation row carries.
constexpr std::size_t width = 79;

// Thrown when an expected part of the About text is not found; main catches it, names the part and
// exits with 1.
struct Missing {
    std::string what;
};

// The piece after the last newline is kept even when empty, so the result has at least one line,
// also for empty text.
Lines split_lines(const std::string& text)
{
    Lines lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

bool starts_with(const std::string& line, std::string_view prefix)
{
    // compare clips to the line's length, so a line shorter than the prefix is unequal rather than
    // an error.
    return line.compare(0, prefix.size(), prefix) == 0;
}

// Returns the index of the first match at or after `from`; it throws rather than return a "not
// found" value, so callers index with the result directly.
std::size_t find_line(const Lines& text, std::string_view prefix, std::size_t from = 0)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        if (starts_with(text[i], prefix))
            return i;
    }
    throw Missing{std::string(prefix)};
}

Lines trimmed(Lines lines)
{
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::size_t first = 0;
    while (first < lines.size() && lines[first].empty())
        ++first;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
    return lines;
}

// From the line that starts with `heading` up to the one that starts with `next` (or the end),
// without the blank lines around it.
Lines section(const Lines& text, std::string_view heading, std::optional<std::string_view> next)
{
    const std::size_t begin = find_line(text, heading);
    // The search for the end starts one line below the heading, so the heading cannot end its own
    // section.
    const std::size_t end = next ? find_line(text, *next, begin + 1) : text.size();
    return trimmed(Lines(text.begin() + static_cast<std::ptrdiff_t>(begin),
                         text.begin() + static_cast<std::ptrdiff_t>(end)));
}

// Drops a section's heading and the blank lines below it. `lines` must not be empty; a section
// always holds at least its heading.
Lines without_first(const Lines& lines)
{
    return trimmed(Lines(lines.begin() + 1, lines.end()));
}

// A field's continuation lines: the About window wraps each line as a paragraph, here it is
// wrapped at 79 columns; an empty line becomes " ." as the format wants.
std::string continuation(const Lines& lines)
{
    std::string out;
    for (const std::string& line : lines) {
        if (line.empty()) {
            out += " .\n";
            continue;
        }
        std::string row;
        std::size_t start = 0;
        while (start < line.size()) {
            std::size_t end = line.find(' ', start);
            if (end == std::string::npos)
                end = line.size();
            const std::string word = line.substr(start, end - start);
            // The 1 is the space before the word: a row of 70 takes a word of 8 to reach 79, while
            // a word of 9 would make 80 and starts a new row. The check for an empty row lets a
            // word longer than the width stand uncut on a row of its own.
            if (!row.empty() && row.size() + 1 + word.size() > width) {
                out += row + '\n';
                row.clear();
            }
            // The space goes before each word, so every row starts with the one that marks a
            // continuation line. Two spaces in a row give an empty word that still adds its space,
            // which keeps a line's indentation.
            row += ' ' + word;
            start = end + 1;
        }
        out += row + '\n';
    }
    return out;
}

std::string after(const std::string& line, std::string_view prefix)
{
    return line.substr(prefix.size());
}

std::string copyright_file(const std::string& about, const std::string& contact,
                           const std::string& source)
{
    const Lines text = split_lines(about);

    // "TAVRO Serial Console  - Version 5.0"
    const std::string& title = text.at(0);
    // In the title above, the match begins at the second of the two spaces, so one is left at the
    // end for the loop to remove.
    std::string name = title.substr(0, title.find(" - Version"));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty() || name == title)
        throw Missing{"the title with its version"};

    // The About text arrives as UTF-8 from toStdString, so this literal must be encoded as UTF-8
    // too for the prefix to match.
    constexpr std::string_view rights = "Copyright \u00A9 ";
    const std::string holder = after(text[find_line(text, rights)], rights);

    const Lines agreement = section(text, "End-User License Agreement", "Colour theme \"");

    // The theme is resources/NAME.qss, built into the console.
    constexpr std::string_view theme_heading = "Colour theme \"";
    const std::string theme_line = after(text[find_line(text, theme_heading)], theme_heading);
    // What follows the heading is the name, its closing quote and the rest of the line; only the
    // part before the quote is kept.
    const std::string theme = theme_line.substr(0, theme_line.find('"'));

    const Lines mit = section(text, "MIT License", "Qt toolkit");
    constexpr std::string_view mit_rights = "Copyright (c) ";
    // Searched inside the MIT section only, so a line elsewhere with the same beginning is not
    // taken for the theme's holder.
    const std::size_t mit_holder_line = find_line(mit, mit_rights);
    const std::string mit_holder = after(mit[mit_holder_line], mit_rights);
    const Lines mit_terms = trimmed(
        Lines(mit.begin() + static_cast<std::ptrdiff_t>(mit_holder_line) + 1, mit.end()));

    const Lines toolkit = without_first(section(text, "Qt toolkit", std::nullopt));

    // The agreement still includes its heading, so fewer than two lines means it has no text; the
    // others had their headings removed and are tested for being empty.
    if (agreement.size() < 2 || theme.empty() || mit_terms.empty() || toolkit.empty())
        throw Missing{"the text of a licence"};

    std::string out;
    out += "Format: " + std::string(format_url) + '\n';
    out += "Upstream-Name: " + name + '\n';
    out += "Upstream-Contact: " + contact + '\n';
    out += "Source: " + source + '\n';
    out += "Comment:\n" + continuation(toolkit);
    // An empty line ends a paragraph in this format, which is why continuation() never writes one
    // inside a field.
    out += '\n';
    out += "Files: *\n";
    out += "Copyright: " + holder + '\n';
    out += "License: Quellwave-EULA\n" + continuation(agreement);
    out += '\n';
    // This stands after "Files: *" because the last matching paragraph applies in this format; in
    // the other order the theme would fall under the agreement.
    out += "Files: resources/" + theme + ".qss\n";
    out += "Copyright: " + mit_holder + '\n';
    out += "License: Expat\n" + continuation(mit_terms);
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::cerr << "usage: make_copyright OUTPUT CONTACT SOURCE_URL\n";
        return 2;
    }
    std::string text;
    try {
        // The whole text is built before the output is opened, so a missing part leaves an
        // existing file as it was.
        text = copyright_file(about_text().toStdString(), argv[2], argv[3]);
    } catch (const Missing& missing) {
        std::cerr << "make_copyright: the About text has no " << missing.what << '\n';
        return 1;
    }
    // Binary mode keeps each newline a single byte on Windows too.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is buffered, so the check below also sees a write that fails only at
    // this point, as on a full disk.
    out.close();
    if (!out) {
        std::cerr << "make_copyright: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
