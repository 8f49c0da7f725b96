#pragma once

#include <QString>

// Switches on system DPI awareness on Windows, before any window exists; elsewhere it does
// nothing and returns false. Writes the platform family ("nt" or "posix") to the trace.
bool dpi();

// Full path of a resource file shipped next to the program.
QString resource_path(const QString& relative_path);
