#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The largest settings file that is read: what the program keeps takes a few kilobytes.
inline constexpr qint64 settings_size_max = 1024 * 1024;

// The program's settings (QSettings) live under its maker's name and its own:
// ~/.config/Quellwave/TAVRO Serial Console.conf on Linux, the registry's
// Software\Quellwave\TAVRO Serial Console on Windows. Settings kept before the maker was named,
// under Qt's "Unknown Organization", are carried over at the first start that finds none in the
// new place. Called once the application's name is set, before any setting is read.
//
// A settings file that is not a regular file (a FIFO would hold the start for ever), or is
// larger than settings_size_max, is not read: the program runs on its defaults and keeps what
// changes in a folder of its own until it ends, leaving the file as it is. Then the message that
// says so is returned, to be told once.
std::optional<QString> settle_settings_home();
