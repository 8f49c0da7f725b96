#include "saving/small_file.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// True too for a path that is not there: opening it says why.
bool regular_file_or_pipe(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode) ||
           S_ISFIFO(status.st_mode);
#else
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
#endif
}

} // namespace

SmallFile read_small_file(const QString& path, qint64 size_max)
{
    if (!regular_file_or_pipe(path))
        return {std::nullopt, QStringLiteral("it is not a regular file or a pipe")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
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
        return {std::nullopt, QStringLiteral("it is larger than %1 MiB").arg(size_max >> 20)};
    return {bytes, {}};
}
