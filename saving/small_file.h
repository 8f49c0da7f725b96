#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A small file read whole (a snapshot, a limits file), or why not, as the end of a sentence
// ("it is not a regular file or a pipe", the system's reason, "it is larger than 16 MiB"). Only
// a regular file or a pipe is read: a device could go on for ever, or answer to being opened.
struct SmallFile {
    std::optional<QByteArray> bytes;
    QString why;
};
SmallFile read_small_file(const QString& path, qint64 size_max);
