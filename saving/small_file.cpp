#include "saving/small_file.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace {

QString not_that_kind(SmallFileKinds kinds)
{
    return kinds == SmallFileKinds::Regular ? QStringLiteral("it is not a regular file")
                                            : QStringLiteral("it is not a regular file or a pipe");
}

QString larger_than(qint64 size_max)
{
    return QStringLiteral("it is larger than %1 MiB").arg(size_max >> 20);
}

// Reads what `file`, open, holds up to one byte past `size_max`.
SmallFile read_open_file(QFile& file, qint64 size_max)
{
    QByteArray bytes;
    while (bytes.size() <= size_max) {
        const QByteArray more = file.read(size_max + 1 - bytes.size());
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    if (bytes.size() > size_max)
        return {std::nullopt, larger_than(size_max)};
    return {bytes, {}};
}

#ifdef Q_OS_UNIX
std::optional<QString> status_problem(const struct stat& status, qint64 size_max)
{
    if (!S_ISREG(status.st_mode))
        return not_that_kind(SmallFileKinds::Regular);
    if (status.st_size > size_max)
        return larger_than(size_max);
    return std::nullopt;
}

// A regular file only. The path is looked at before it is opened, so that a device is never
// opened; it is opened without waiting, so that a FIFO put in its place meanwhile does not hold
// the open; and what was opened is looked at again.
SmallFile read_regular_file(const QString& path, qint64 size_max)
{
    if (const std::optional<QString> why = regular_file_problem(path, size_max))
        return {std::nullopt, *why};
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {std::nullopt, qt_error_string(errno)};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {std::nullopt, file.errorString()};
    }
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return {std::nullopt, qt_error_string(errno)};
    if (const std::optional<QString> why = status_problem(status, size_max))
        return {std::nullopt, *why};
    return read_open_file(file, size_max);
}

// True too for a path that is not there: opening it says why.
bool regular_file_or_pipe(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode) ||
           S_ISFIFO(status.st_mode);
}
#endif

} // namespace

std::optional<QString> regular_file_problem(const QString& path, qint64 size_max)
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status_problem(status, size_max);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (!info.isFile())
        return not_that_kind(SmallFileKinds::Regular);
    if (info.size() > size_max)
        return larger_than(size_max);
    return std::nullopt;
#endif
}

SmallFile read_small_file(const QString& path, qint64 size_max, SmallFileKinds kinds)
{
#ifdef Q_OS_UNIX
    if (kinds == SmallFileKinds::Regular)
        return read_regular_file(path, size_max);
    if (!regular_file_or_pipe(path))
        return {std::nullopt, not_that_kind(kinds)};
#else
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return {std::nullopt, not_that_kind(kinds)};
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    return read_open_file(file, size_max);
}
