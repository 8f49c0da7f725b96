#pragma once

#include <QString>

// Switches on system DPI awareness on Windows, before any window exists; elsewhere it does
// nothing and returns false. Writes the platform family ("nt" or "posix") to the trace.
bool dpi();

// Lets the timed waits of the calling thread end on time: Linux otherwise lets them run up to
// 50 microseconds late, to save wake-ups. Does nothing elsewhere.
void precise_timers();

// Full path of a resource file shipped next to the program.
QString resource_path(const QString& relative_path);

#include <QByteArray>

// Writes what is left of `bytes` after `done` to `fd` in one call, made again when a signal
// interrupts it, and adds what it wrote to `done`. Returns 0 when it wrote some, else the errno:
// EAGAIN (or EWOULDBLOCK) where a non-blocking `fd` takes nothing for now.
int write_more(int fd, const QByteArray& bytes, qsizetype& done);

#ifdef Q_OS_UNIX
// Writes every byte to `fd` at its offset; returns the errno of the call that failed, or 0.
int write_all(int fd, const QByteArray& bytes);
#endif

// The windows' icon, shipped next to the program.
inline const QString window_icon_file = QStringLiteral("RedPulse.ico");
