#pragma once

#include "saving/write_queue.h"
#include "serial_link/reading.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

// The monitor's log: a CSV file (RFC 4180, UTF-8, CRLF) of one row per reading, under the
// header below. Rows are appended, never written over, and each goes to the file as it comes.
inline constexpr char reading_log_header[] = "time,elapsed_s,query,value,unit,status,reply";

// One field, quoted when it holds a comma, a quote or a line break.
QString csv_field(const QString& text);

// One row without its line end: the local time in ISO 8601 with milliseconds and offset, the
// seconds since the log's start, the query, the value and unit of a good reading, the status,
// and the reply's text (for a port error, the failure). Of a reading that is not good, a reply
// that begins with = + - @, a tab or a carriage return, which a spreadsheet would run as a
// formula, is written after an apostrophe.
QString reading_log_row(const QDateTime& time, std::chrono::milliseconds elapsed,
                        const QString& query, const Reading& reading);

// An event's row, in the same columns: what changed the meaning of the readings around it (the
// polls started or stopped, the port lost, an alarm raised), status "event" and its text in
// reply. `query` names the query it concerns, if any.
inline constexpr char event_status_name[] = "event";
QString event_log_row(const QDateTime& time, std::chrono::milliseconds elapsed,
                      const QString& query, const QString& text);

// The rows go to the file on the log's own thread, in the order they were appended: the
// window's thread never waits on the file, however slow the target.
class ReadingLog : public QObject {
    Q_OBJECT

public:
    // Starts the log of the file at `path`. Its thread opens the file for appending, creating
    // it; a file that is empty, or a FIFO or device (written into, never replaced), gets the
    // header first. A file that holds other text gets it too, so that it reads as CSV from
    // there, after a line end where its last line has none. A FIFO without a reader fails at
    // once. A failure to open comes by `failed`.
    static std::unique_ptr<ReadingLog> open(const QString& path);
    // Gives the rows still queued up to save_progress_limit to be written and closes the file;
    // rows a stuck target has not taken by then are dropped.
    ~ReadingLog() override;
    ReadingLog(const ReadingLog&) = delete;
    ReadingLog& operator=(const ReadingLog&) = delete;

    const QString& path() const { return path_; }

    // Queues one reading's row. A regular file that cannot take the whole row is cut back to
    // where it was; a FIFO or device that takes nothing for save_progress_limit fails. After a
    // failure the log takes nothing more.
    void append_reading(const QDateTime& time, const QString& query, const Reading& reading);
    // Queues one event's row, as append_reading does.
    void append_event(const QDateTime& time, const QString& query, const QString& text);

signals:
    // Why the log stopped: "<the system's reason>: <native path>". Told once; a slot may
    // delete the log.
    void failed(const QString& failure);

private:
    struct File;
    explicit ReadingLog(QString path);
    void append_row(const QString& row);

    QString path_;
    // Counts elapsed_s on a steady clock: a wall clock set back never makes it negative.
    QElapsedTimer since_start_;
    std::shared_ptr<File> file_; // used by the log's thread only
    bool failure_told_ = false;
    WriteQueue queue_; // last: it ends before what its writes were given
};
