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

#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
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
void wait_writable(int)
{
    std::this_thread::sleep_for(watch_slice);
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
void wait_writable(int fd)
{
    pollfd target{fd, POLLOUT, 0};
    ::poll(&target, 1, int(watch_slice.count()));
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

namespace {

QString local_iso_time(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString elapsed_seconds(std::chrono::milliseconds elapsed)
{
    return QLocale::c().toString(double(elapsed.count()) / 1000, 'f', 3);
}

// A reply that a spreadsheet would take for a formula gets a leading apostrophe, which keeps it
// text there. Only a reply that is not a value is the device's words as they came: a value's
// starts with its label, and the value column keeps its minus sign.
QString spreadsheet_text(const QString& reply)
{
    static const QString formula_starts = QStringLiteral("=+-@\t\r");
    return !reply.isEmpty() && formula_starts.contains(reply.front()) ? u'\'' + reply : reply;
}

QString csv_row(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted.append(csv_field(field));
    return quoted.join(u',');
}

} // namespace

QString reading_log_row(const QDateTime& time, std::chrono::milliseconds elapsed,
                        const QString& query, const Reading& reading)
{
    const bool good = reading.status == ReadingStatus::Ok;
    const QLocale c = QLocale::c();
    return csv_row({
        local_iso_time(time),
        elapsed_seconds(elapsed),
        query,
        good ? c.toString(reading.value, 'g', QLocale::FloatingPointShortest) : QString(),
        good ? reading.unit : QString(),
        reading_status_name(reading.status),
        good ? reading.text : spreadsheet_text(reading.text),
    });
}

QString event_log_row(const QDateTime& time, std::chrono::milliseconds elapsed,
                      const QString& query, const QString& text)
{
    return csv_row({local_iso_time(time), elapsed_seconds(elapsed), query, QString(), QString(),
                    QString::fromLatin1(event_status_name), text});
}

// The log's file, on the log's thread.
struct ReadingLog::File {
    QString path;
    int fd = -1;
    bool regular = true;

    ~File() { close(); }
    void close()
    {
        if (fd >= 0)
            close_file(fd);
        fd = -1;
    }
    std::optional<QString> open(const std::atomic<bool>& cancelled);
    std::optional<QString> write_out(const QByteArray& bytes, const std::atomic<bool>& cancelled);
};

std::optional<QString> ReadingLog::File::open(const std::atomic<bool>& cancelled)
{
    bool readable = false;
    fd = open_for_append(path, regular, readable);
    if (fd < 0)
        return file_failure_text(qt_error_string(errno), path);
    const QByteArray lead =
        regular ? lead_in(fd, readable) : QByteArray(reading_log_header) + "\r\n";
    if (lead.isEmpty())
        return std::nullopt;
    return write_out(lead, cancelled);
}

std::optional<QString> ReadingLog::File::write_out(const QByteArray& bytes,
                                                   const std::atomic<bool>& cancelled)
{
    if (fd < 0)
        return file_failure_text(qt_error_string(EBADF), path);
    const long long size_before = regular ? file_size(fd) : 0;
    qsizetype done = 0;
    qint64 stalled_since_ms = -1;
    int error = 0;
    while (done < bytes.size()) {
        const long long written = write_some(fd, bytes.constData() + done, bytes.size() - done);
        if (written > 0) {
            done += qsizetype(written);
            stalled_since_ms = -1;
        } else if (written == 0) {
            error = EIO; // a device that takes nothing would be waited on forever
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A reader that is slow gets the row in its time; one that takes nothing for the
            // save's limit ends the log.
            const qint64 now = steady_ms();
            if (stalled_since_ms < 0)
                stalled_since_ms = now;
            if (cancelled)
                return std::nullopt; // the log is closing: the rest of the row is dropped
            if (now - stalled_since_ms >= std::chrono::milliseconds(save_progress_limit).count()) {
                close();
                return file_failure_text(message::save_not_taken(save_progress_limit.count()),
                                         path);
            }
            wait_writable(fd);
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    if (error == 0)
        return std::nullopt;
    // No half row stays behind in a regular file: the next reader of the log sees whole rows.
    if (regular && size_before >= 0)
        cut_back(fd, size_before);
    close();
    return file_failure_text(qt_error_string(error), path);
}

ReadingLog::ReadingLog(QString path)
    : path_(std::move(path))
    , file_(std::make_shared<File>())
{
    file_->path = path_;
    since_start_.start();
    connect(&queue_, &WriteQueue::settled, this, [this] {
        const std::optional<QString> failure = queue_.failure();
        if (!failure || failure_told_)
            return;
        failure_told_ = true;
        emit failed(*failure); // the last use of this: a slot may delete the log
    });
}

ReadingLog::~ReadingLog()
{
    queue_.push([file = file_](const std::atomic<bool>&) {
        file->close();
        return std::optional<QString>();
    });
    queue_.finish(save_progress_limit);
}

std::unique_ptr<ReadingLog> ReadingLog::open(const QString& path)
{
    std::unique_ptr<ReadingLog> log(new ReadingLog(path));
    log->queue_.push(
        [file = log->file_](const std::atomic<bool>& cancelled) { return file->open(cancelled); });
    return log;
}

void ReadingLog::append_reading(const QDateTime& time, const QString& query, const Reading& reading)
{
    append_row(
        reading_log_row(time, std::chrono::milliseconds(since_start_.elapsed()), query, reading));
}

void ReadingLog::append_event(const QDateTime& time, const QString& query, const QString& text)
{
    append_row(event_log_row(time, std::chrono::milliseconds(since_start_.elapsed()), query, text));
}

void ReadingLog::append_row(const QString& row)
{
    queue_.push([file = file_, bytes = row.toUtf8() + "\r\n"](const std::atomic<bool>& cancelled) {
        return file->write_out(bytes, cancelled);
    });
}
