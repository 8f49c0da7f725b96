#include "saving/reading_log.h"

#include "base/messages.h"
#include "saving/file_writer.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <chrono>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
int open_for_append(const QString& path, bool&, bool& readable)
{
    const auto* name = reinterpret_cast<const wchar_t*>(path.utf16());
    const int flags = _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT;
    const int fd = ::_wopen(name, flags | _O_RDWR, _S_IREAD | _S_IWRITE);
    readable = fd >= 0;
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::_wopen(name, flags | _O_WRONLY, _S_IREAD | _S_IWRITE);
}
long long write_some(int fd, const char* bytes, qsizetype size)
{
    return ::_write(fd, bytes, unsigned(size));
}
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
    [[maybe_unused]] const errno_t cut = ::_chsize_s(fd, size);
}
void close_file(int fd)
{
    ::_close(fd);
}
#else
// A FIFO or device is opened without waiting for a reader or a carrier, and written without
// waiting either: the window that logs must never stop. A regular file is opened for reading
// too, where it may be read, to see how it begins and ends.
int open_for_append(const QString& path, bool& regular, bool& readable)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat existing = {};
    regular = ::stat(name.constData(), &existing) != 0 || S_ISREG(existing.st_mode) ||
              S_ISDIR(existing.st_mode);
    const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (regular ? 0 : O_NONBLOCK);
    if (regular) {
        const int fd = ::open(name.constData(), flags | O_RDWR, 0666);
        readable = fd >= 0;
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    return ::open(name.constData(), flags | O_WRONLY, 0666);
}
long long write_some(int fd, const char* bytes, qsizetype size)
{
    return ::write(fd, bytes, size_t(size));
}
QByteArray read_at(int fd, long long offset, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    bytes.resize(std::max<qsizetype>(::pread(fd, bytes.data(), size_t(size), off_t(offset)), 0));
    return bytes;
}
long long file_size(int fd)
{
    struct stat status = {};
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}
void cut_back(int fd, long long size)
{
    // If even this fails the part row stays; the failure that caused it is told all the same.
    [[maybe_unused]] const int cut = ::ftruncate(fd, size);
}
void close_file(int fd)
{
    ::close(fd);
}
#endif

// What goes before the first row so that the file reads as CSV from there: a line end where
// the file's last line has none, and the header where the file does not begin with it. Of a
// file that cannot be read, the header on a line of its own.
QByteArray lead_in(int fd, bool readable)
{
    const QByteArray header_line = QByteArray(reading_log_header) + "\r\n";
    const long long size = file_size(fd);
    if (size == 0)
        return header_line;
    if (!readable || size < 0)
        return "\r\n" + header_line;
    QByteArray lead;
    if (read_at(fd, size - 1, 1) != "\n")
        lead += "\r\n";
    QByteArray first_line = read_at(fd, 0, header_line.size());
    if (const qsizetype end = first_line.indexOf('\n'); end >= 0)
        first_line.truncate(end);
    if (first_line.endsWith('\r'))
        first_line.chop(1);
    if (first_line != reading_log_header)
        lead += header_line;
    return lead;
}

qint64 steady_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

QString csv_field(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString reading_log_row(const QDateTime& time, std::chrono::milliseconds elapsed,
                        const QString& query, const Reading& reading)
{
    const QDateTime local = time.toLocalTime();
    const bool good = reading.status == ReadingStatus::Ok;
    const QLocale c = QLocale::c();
    const QStringList fields{
        local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs),
        c.toString(double(elapsed.count()) / 1000, 'f', 3),
        query,
        good ? c.toString(reading.value, 'g', QLocale::FloatingPointShortest) : QString(),
        good ? reading.unit : QString(),
        reading_status_name(reading.status),
        reading.text,
    };
    QStringList quoted;
    for (const QString& field : fields)
        quoted.append(csv_field(field));
    return quoted.join(u',');
}

ReadingLog::ReadingLog(QString path, int fd, bool regular)
    : path_(std::move(path))
    , fd_(fd)
    , regular_(regular)
{
    since_start_.start();
}

ReadingLog::~ReadingLog()
{
    if (fd_ >= 0)
        close_file(fd_);
}

std::variant<std::unique_ptr<ReadingLog>, QString> ReadingLog::open(const QString& path)
{
    bool regular = true;
    bool readable = false;
    const int fd = open_for_append(path, regular, readable);
    if (fd < 0)
        return file_failure_text(qt_error_string(errno), path);
    std::unique_ptr<ReadingLog> log(new ReadingLog(path, fd, regular));
    const QByteArray lead =
        regular ? lead_in(fd, readable) : QByteArray(reading_log_header) + "\r\n";
    if (!lead.isEmpty()) {
        if (auto failure = log->write_out(lead))
            return *failure;
    }
    return log;
}

std::optional<QString> ReadingLog::append(const QDateTime& time, const QString& query,
                                          const Reading& reading)
{
    if (fd_ < 0)
        return file_failure_text(qt_error_string(EBADF), path_);
    const std::chrono::milliseconds elapsed(since_start_.elapsed());
    return write_out(reading_log_row(time, elapsed, query, reading).toUtf8() + "\r\n");
}

std::optional<QString> ReadingLog::write_out(const QByteArray& bytes)
{
    const long long size_before = regular_ ? file_size(fd_) : 0;
    pending_ += bytes;
    int error = 0;
    while (!pending_.isEmpty()) {
        const long long written = write_some(fd_, pending_.constData(), pending_.size());
        if (written > 0) {
            pending_.remove(0, qsizetype(written));
            stalled_since_ms_ = -1;
        } else if (written == 0) {
            error = EIO; // a device that takes nothing would be waited on forever
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A reader that is slow keeps what it has not taken for the next row; one that
            // takes nothing for the save's limit ends the log.
            const qint64 now = steady_ms();
            if (stalled_since_ms_ < 0)
                stalled_since_ms_ = now;
            if (now - stalled_since_ms_ < std::chrono::milliseconds(save_progress_limit).count())
                return std::nullopt;
            close_file(fd_);
            fd_ = -1;
            return file_failure_text(message::save_not_taken(save_progress_limit.count()), path_);
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    if (error == 0)
        return std::nullopt;
    // No half row stays behind in a regular file: the next reader of the log sees whole rows.
    if (regular_ && size_before >= 0)
        cut_back(fd_, size_before);
    close_file(fd_);
    fd_ = -1;
    return file_failure_text(qt_error_string(error), path_);
}
