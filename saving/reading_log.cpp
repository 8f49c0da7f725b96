#include "saving/reading_log.h"

#include "saving/file_descriptor.h"
#include "saving/file_writer.h"

#include <QLocale>

#include <cerrno>
#include <chrono>

namespace {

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
    // A reader that is slow gets the row in its time; one that takes nothing for the save's
    // limit ends the log.
    const BoundedWrite write = write_bounded(fd, bytes, {&cancelled, nullptr});
    switch (write.end) {
    case BoundedWrite::End::Written:
    case BoundedWrite::End::Cancelled: // the log is closing: the rest of the row is dropped
        return std::nullopt;
    case BoundedWrite::End::NotTaken:
        break;
    case BoundedWrite::End::Failed:
        // No half row stays behind in a regular file: the next reader of the log sees whole
        // rows. If even the cut fails the part row stays; the failure that caused it is told
        // all the same.
        if (regular && size_before >= 0)
            cut_back(fd, size_before);
        break;
    }
    close();
    return file_failure_text(bounded_write_reason(write, bytes.size()), path);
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
