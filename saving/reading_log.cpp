#include "saving/reading_log.h"

#include "base/messages.h"
#include "saving/file_writer.h"

#include <QFile>
#include <QLocale>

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
int open_for_append(const QString& path, bool&)
{
    return ::_wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                    _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
long long write_some(int fd, const char* bytes, qsizetype size)
{
    return ::_write(fd, bytes, unsigned(size));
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
// waiting either: the window that logs must never stop.
int open_for_append(const QString& path, bool& regular)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat existing = {};
    regular = ::stat(name.constData(), &existing) != 0 || S_ISREG(existing.st_mode) ||
              S_ISDIR(existing.st_mode);
    const int flags =
        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (regular ? 0 : O_NONBLOCK);
    return ::open(name.constData(), flags, 0666);
}
long long write_some(int fd, const char* bytes, qsizetype size)
{
    return ::write(fd, bytes, size_t(size));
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

QString reading_log_row(const QDateTime& time, const QDateTime& log_start, const QString& query,
                        const Reading& reading)
{
    const QDateTime local = time.toLocalTime();
    const bool good = reading.status == ReadingStatus::Ok;
    const QLocale c = QLocale::c();
    const QStringList fields{
        local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs),
        c.toString(double(log_start.msecsTo(time)) / 1000, 'f', 3),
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
    , started_(QDateTime::currentDateTimeUtc())
{
}

ReadingLog::~ReadingLog()
{
    if (fd_ >= 0)
        close_file(fd_);
}

std::variant<std::unique_ptr<ReadingLog>, QString> ReadingLog::open(const QString& path)
{
    bool regular = true;
    const int fd = open_for_append(path, regular);
    if (fd < 0)
        return file_failure_text(qt_error_string(errno), path);
    std::unique_ptr<ReadingLog> log(new ReadingLog(path, fd, regular));
    if (!regular || file_size(fd) == 0) {
        if (auto failure = log->write_out(QByteArray(reading_log_header) + "\r\n"))
            return *failure;
    }
    return log;
}

std::optional<QString> ReadingLog::append(const QDateTime& time, const QString& query,
                                          const Reading& reading)
{
    if (fd_ < 0)
        return file_failure_text(qt_error_string(EBADF), path_);
    return write_out(reading_log_row(time, started_, query, reading).toUtf8() + "\r\n");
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
