#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

// A target that takes no byte for this long ends the save: a FIFO whose reader does not read,
// a terminal whose output is stopped.
inline constexpr std::chrono::seconds save_progress_limit{2};

// The longest a write into a target that may block waits before it looks at its watch again.
inline constexpr std::chrono::milliseconds watch_slice{50};

// What the caller of a write that may block follows and asks of it, from another thread.
struct WriteWatch {
    const std::atomic<bool>* cancelled = nullptr; // true: stop at the next slice
    std::atomic<qsizetype>* written = nullptr;    // the bytes written so far
};

// How a file's failure is told: "<the system's reason>: <native path>".
QString file_failure_text(const QString& reason, const QString& path);

// Puts `bytes` into the file at `path` without destroying anything else there:
// - a FIFO, device or other non-regular file (symlinks followed) is written into, never
//   replaced; a FIFO without a reader fails at once rather than blocking; the write waits for
//   the target in slices, ends when it takes no byte for save_progress_limit, and when `watch`
//   asks it to stop;
// - a regular file is replaced whole by a complete copy, which takes over its owner, group and
//   mode; on any failure, and when `watch` asks it to stop, the file stays as it was;
// - on POSIX, a regular file with other hard links, or whose folder refuses the replacement
//   while the file itself is writable, is rewritten in place, its space reserved first where
//   the system allows, so that a full disk leaves it as it was and every name shows the text;
//   `watch` can stop it only before its first byte.
// Returns "<the system's reason>: <native path>" on failure, or nothing on success.
std::optional<QString> write_file(const QString& path, const QByteArray& bytes,
                                  const WriteWatch& watch = {});
