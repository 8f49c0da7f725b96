#pragma once

// The program's settings (QSettings) live under its maker's name and its own:
// ~/.config/Quellwave/TAVRO Serial Console.conf on Linux, the registry's
// Software\Quellwave\TAVRO Serial Console on Windows. Settings kept before the maker was named,
// under Qt's "Unknown Organization", are carried over at the first start that finds none in the
// new place. Called once the application's name is set, before any setting is read.
void settle_settings_home();
