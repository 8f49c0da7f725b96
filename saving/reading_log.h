#pragma once

#include "serial_link/reading.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

// The monitor's log: a CSV file (RFC 4180, UTF-8, CRLF) of one row per reading, under the
// header below. Rows are appended, never written over, and each goes to the file at once.
inline constexpr char reading_log_header[] = "time,elapsed_s,query,value,unit,status,reply";

// One field, quoted when it holds a comma, a quote or a line break.
QString csv_field(const QString& text);

// One row without its line end: the local time in ISO 8601 with milliseconds and offset, the
// seconds since the log's start, the query, the value and unit of a good reading, the status,
// and the reply's text (for a port error, the failure).
QString reading_log_row(const QDateTime& time, std::chrono::milliseconds elapsed,
                        const QString& query, const Reading& reading);

class ReadingLog {
public:
    // Opens the file at `path` for appending, creating it; a file that is empty, or a FIFO or
    // device (written into, never replaced), gets the header first. A file that holds other
    // text gets it too, so that it reads as CSV from there, after a line end where its last
    // line has none. A FIFO without a reader fails at once. Returns the log or "<the system's
    // reason>: <native path>".
    static std::variant<std::unique_ptr<ReadingLog>, QString> open(const QString& path);
    ~ReadingLog();
    ReadingLog(const ReadingLog&) = delete;
    ReadingLog& operator=(const ReadingLog&) = delete;

    const QString& path() const { return path_; }

    // Appends one reading's row. A regular file that cannot take the whole row is cut back to
    // where it was; a FIFO or device that takes nothing for save_progress_limit fails. Returns
    // the failure, after which the log takes nothing more.
    std::optional<QString> append(const QDateTime& time, const QString& query,
                                  const Reading& reading);

private:
    ReadingLog(QString path, int fd, bool regular);
    std::optional<QString> write_out(const QByteArray& bytes);

    QString path_;
    int fd_ = -1;
    bool regular_ = true;
    // Counts elapsed_s on a steady clock: a wall clock set back never makes it negative.
    QElapsedTimer since_start_;
    QByteArray pending_; // what a FIFO or device has not taken yet
    qint64 stalled_since_ms_ = -1;
};
