#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A small file read whole (a snapshot, a limits file), or why not, as the end of a sentence
// ("it is not a regular file", the system's reason, "it is larger than 16 MiB").
struct SmallFile {
    std::optional<QByteArray> bytes;
    QString why;
};

// What may be read. A device never is: it could go on for ever, or answer to being opened. A
// pipe keeps its reader until the writer has written and closed it, which a command line may
// ask for (a snapshot from another program); a regular file is read without waiting on anyone.
enum class SmallFileKinds { Regular, RegularOrPipe };

SmallFile read_small_file(const QString& path, qint64 size_max, SmallFileKinds kinds);

// Why a regular file only would not be read from `path`, found without opening it: nothing
// when it is a regular file of at most `size_max` bytes, or when there is nothing there.
std::optional<QString> regular_file_problem(const QString& path, qint64 size_max);
