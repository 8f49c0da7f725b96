/*
 * Writes to a descriptor in steps that can be cancelled or given up, and wraps opening, reading,
 * sizing, cutting and closing for Windows and POSIX. The write loop tries first and waits only
 * when the descriptor would block, so errors, cancelling and the time limit are all decided
 * between attempts.
 */
#include "saving/file_descriptor.h"

#include "base/messages.h"
#include "base/platform.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>

#include <thread>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// The result of the wait is not needed: the caller tries the write again either way, and one slice
// bounds how long a cancel goes unseen.
void wait_writable([[maybe_unused]] int fd)
{
#ifdef Q_OS_WIN
    std::this_thread::sleep_for(watch_slice);
#else
    pollfd target{fd, POLLOUT, 0};
    ::poll(&target, 1, int(watch_slice.count()));
#endif
}

} // namespace

// The limit runs from the last progress, not from the start, so a slow target may take longer in
// all as long as it keeps taking bytes. Cancelling is looked at only when a write would block.
// Each way out returns the count done so far, which may be part of the bytes; empty input is
// Written at once.
BoundedWrite write_bounded(int fd, const QByteArray& bytes, const WriteWatch& watch)
{
    using Clock = std::chrono::steady_clock;
    auto last_progress = Clock::now();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const int error = write_more(fd, bytes, done);
        if (error == 0) {
            if (watch.written)
                *watch.written = done;
            last_progress = Clock::now();
        } else if (error != EAGAIN && error != EWOULDBLOCK) {
            return {BoundedWrite::End::Failed, done, error};
        } else if (watch.cancelled && *watch.cancelled) {
            return {BoundedWrite::End::Cancelled, done};
        } else if (Clock::now() - last_progress >= save_progress_limit) {
            return {BoundedWrite::End::NotTaken, done};
        } else {
            wait_writable(fd);
        }
    }
    return {BoundedWrite::End::Written, done};
}

// size is the whole length that was to be written, told beside the written count when the save was
// cancelled.
QString bounded_write_reason(const BoundedWrite& write, qsizetype size)
{
    switch (write.end) {
    case BoundedWrite::End::Cancelled:
        return message::save_cancelled(write.written, size);
    case BoundedWrite::End::NotTaken:
        return message::save_not_taken(save_progress_limit.count());
    case BoundedWrite::End::Written:
    case BoundedWrite::End::Failed:
        break;
    }
    return qt_error_string(write.error);
}

#ifdef Q_OS_WIN
int open_for_append(const QString& path, bool& regular, bool& readable)
{
    regular = true;
    const auto* name = reinterpret_cast<const wchar_t*>(path.utf16());
    // Binary mode keeps line ends as they are given, and child processes do not inherit the
    // descriptor.
    const int flags = _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT;
    const int fd = ::_wopen(name, flags | _O_RDWR, _S_IREAD | _S_IWRITE);
    readable = fd >= 0;
    if (fd >= 0 || errno != EACCES)
        return fd;
    // A file the user may write but not read still opens, with readable left false.
    return ::_wopen(name, flags | _O_WRONLY, _S_IREAD | _S_IWRITE);
}
// Moves the file position, which appending does not depend on, since _O_APPEND seeks to the end
// before each write. A failed seek or read gives an empty array.
QByteArray read_at(int fd, long long offset, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    const int read =
        ::_lseeki64(fd, offset, SEEK_SET) < 0 ? -1 : ::_read(fd, bytes.data(), unsigned(size));
    bytes.resize(std::max(read, 0));
    return bytes;
}
long long file_size(int fd)
{
    return ::_lseeki64(fd, 0, SEEK_END);
}
void cut_back(int fd, long long size)
{
    // A cut that fails is not reported here; file_size() tells the length the file really has.
    [[maybe_unused]] const errno_t cut = ::_chsize_s(fd, size);
}
void close_file(int fd)
{
    ::_close(fd);
}
#else
int open_for_append(const QString& path, bool& regular, bool& readable)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat existing = {};
    // A missing path counts as regular because O_CREAT will make a regular file there. A directory
    // does too, so that the open below fails with the system's own error.
    regular = ::stat(name.constData(), &existing) != 0 || S_ISREG(existing.st_mode) ||
              S_ISDIR(existing.st_mode);
    // O_NONBLOCK keeps a pipe or device from holding up the open or a later write; O_NOCTTY keeps
    // a terminal from becoming the controlling one.
    const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (regular ? 0 : O_NONBLOCK);
    if (regular) {
        const int fd = ::open(name.constData(), flags | O_RDWR, 0666);
        readable = fd >= 0;
        // Only a refusal of access is worth a second try, for writing alone; other errors go back
        // with errno intact.
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    return ::open(name.constData(), flags | O_WRONLY, 0666);
}
QByteArray read_at(int fd, long long offset, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // pread leaves the file position alone. Near the end it returns less: 100 bytes asked at
    // offset 950 of a 1000-byte file give 50. An error's -1 becomes an empty array.
    bytes.resize(std::max<qsizetype>(::pread(fd, bytes.data(), size_t(size), off_t(offset)), 0));
    return bytes;
}
long long file_size(int fd)
{
    struct stat status = {};
    // -1 marks a failure, so that it differs from an empty file's 0.
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}
void cut_back(int fd, long long size)
{
    [[maybe_unused]] const int cut = ::ftruncate(fd, size);
}
void close_file(int fd)
{
    ::close(fd);
}
#endif
