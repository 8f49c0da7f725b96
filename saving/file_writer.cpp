#include "saving/file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "base/messages.h"
#include "base/platform.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

#ifdef Q_OS_UNIX

QString error_failure_text(int error, const QString& path)
{
    return file_failure_text(qt_error_string(error), path);
}

// Closes `fd`; returns `error`, else the errno of a failed close, or 0.
int close_after(int fd, int error)
{
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        return errno;
    return error;
}

bool cancelled(const WriteWatch& watch)
{
    return watch.cancelled && *watch.cancelled;
}

// A FIFO, device or other file that is not to be replaced: written into. The descriptor stays
// non-blocking, so that the write waits for the target in slices and can be stopped.
std::optional<QString> write_into(const QString& path, const QByteArray& bytes,
                                  const WriteWatch& watch)
{
    // Not waiting at the open either: a FIFO without a reader fails at once, and a terminal
    // line does not wait for its carrier.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return error_failure_text(errno, path);
    const BoundedWrite write = write_bounded(fd, bytes, watch);
    const int error = close_after(fd, 0);
    if (write.end != BoundedWrite::End::Written)
        return file_failure_text(bounded_write_reason(write, bytes.size()), path);
    if (error != 0)
        return error_failure_text(error, path);
    return std::nullopt;
}

// Whether the folder of the regular file at `path` refuses the new entry that replacing the
// file needs, while the file itself may be written.
bool writable_only_in_place(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath(); // where QSaveFile would write
    if (file.isEmpty())
        return false;
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM) &&
           ::faccessat(AT_FDCWD, QFile::encodeName(file).constData(), W_OK, AT_EACCESS) == 0;
}

// A cancel stops a regular file's save only before the file changes (its first byte written in
// place, or the copy put in its place): never half way.
QString cancelled_text(const QString& path, const QByteArray& bytes)
{
    return file_failure_text(message::save_cancelled(0, bytes.size()), path);
}

// A regular file rewritten in its own place. QSaveFile's direct-write fallback would empty it
// before writing; here it keeps its old bytes until the new ones fit.
std::optional<QString> write_in_place(const QString& path, const QByteArray& bytes,
                                      const WriteWatch& watch)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return error_failure_text(errno, path);
    if (cancelled(watch)) {
        ::close(fd);
        return cancelled_text(path, bytes);
    }
    int error = 0;
#ifdef Q_OS_LINUX
    // The room reserved before the first byte changes: a full disk leaves the file as it was.
    if (!bytes.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        error = errno;
#endif
    if (error == 0)
        error = write_all(fd, bytes);
    if (error == 0 && ::ftruncate(fd, bytes.size()) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    error = close_after(fd, error);
    if (error != 0)
        return error_failure_text(error, path);
    return std::nullopt;
}

// The file replaced by a complete copy, renamed over it only when written: a failed save
// never empties an existing file. `replaced` is the status of the file replaced, if any.
std::optional<QString> replace_whole(const QString& path, const QByteArray& bytes,
                                     const struct stat* replaced, const WriteWatch& watch)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file_failure_text(file.errorString(), path);
    // Written straight to the descriptor, so a failed write keeps its errno: Qt 6.4's buffered
    // writes report a full disk as "Unknown error", or not at all.
    const int fd = file.handle();
    int error = 0;
    // Only root may give a file away; anyone may give it to a group they belong to.
    const bool root = ::geteuid() == 0;
    if (replaced != nullptr &&
        ::fchown(fd, root ? replaced->st_uid : uid_t(-1), replaced->st_gid) != 0 && root)
        error = errno;
    if (error == 0)
        error = write_all(fd, bytes);
    // After the writes, which may clear the set-user-ID and set-group-ID bits.
    if (error == 0 && replaced != nullptr && ::fchmod(fd, replaced->st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error != 0)
        return error_failure_text(error, path); // the copy is discarded with `file`
    if (cancelled(watch))
        return cancelled_text(path, bytes);
    if (!file.commit())
        return file_failure_text(file.errorString(), path);
    return std::nullopt;
}

#endif

} // namespace

QString file_failure_text(const QString& reason, const QString& path)
{
    return QStringLiteral("%1: %2").arg(reason, QDir::toNativeSeparators(path));
}

std::optional<QString> write_file(const QString& path, const QByteArray& bytes,
                                  const WriteWatch& watch)
{
#ifdef Q_OS_UNIX
    struct stat existing = {};
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return replace_whole(path, bytes, nullptr, watch);
    // A file with other names keeps them all only when it is written in place.
    if (S_ISREG(existing.st_mode))
        return existing.st_nlink > 1 || writable_only_in_place(path)
                   ? write_in_place(path, bytes, watch)
                   : replace_whole(path, bytes, &existing, watch);
    if (S_ISDIR(existing.st_mode))
        return replace_whole(path, bytes, nullptr, watch); // refused, in QSaveFile's words
    return write_into(path, bytes, watch);
#else
    Q_UNUSED(watch);
    QSaveFile file(path);
    file.setDirectWriteFallback(true); // device paths such as \\.\COM1 cannot be renamed onto
    if (!file.open(QIODevice::WriteOnly))
        return file_failure_text(file.errorString(), path);
    // commit() does not report a failed flush: checked here first.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file_failure_text(file.errorString(), path);
    if (!file.commit())
        return file_failure_text(file.errorString(), path);
    return std::nullopt;
#endif
}
