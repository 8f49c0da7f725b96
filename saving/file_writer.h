#pragma once

#include "saving/file_descriptor.h"

#include <QByteArray>
#include <QString>

#include <optional>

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
