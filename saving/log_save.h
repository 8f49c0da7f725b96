#pragma once

#include "saving/file_writer.h"
#include "saving/write_queue.h"

#include <QByteArray>

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// One save of the Received pane's text, or of a file's bytes (the Monitor's exports), written on
// a thread of its own so that the window's thread never waits, whatever the target: a regular
// file on a slow or stuck drive, a FIFO, a terminal, a device. Escape can stop it.
class LogSave : public QObject {
    Q_OBJECT

public:
    LogSave(QString path, QString text);
    // The bytes that `make_bytes` gives, made on the save's thread from what it holds, and
    // written as write_file does.
    LogSave(QString path, std::function<QByteArray()> make_bytes);
    // Stops a write under way and gives it save_progress_limit to end, telling the trace how
    // much was written; a write that takes longer is left to end on its own thread.
    ~LogSave() override;
    LogSave(const LogSave&) = delete;
    LogSave& operator=(const LogSave&) = delete;

    // Queues the write on the save's thread; `finished` follows.
    void start();
    // The write stops at its next slice, or before it changes the file, with a failure that
    // says so.
    void cancel() { queue_.cancel(); }

signals:
    // The failure's text, or nothing when the text was saved.
    void finished(const std::optional<QString>& failure);

private:
    using Write = std::function<std::optional<QString>(const QString& path, const WriteWatch&)>;
    LogSave(QString path, Write write);

    QString path_;
    Write write_;
    // Shared with the write, which may outlive the save.
    std::shared_ptr<std::atomic<qsizetype>> written_ = std::make_shared<std::atomic<qsizetype>>(0);
    bool started_ = false;
    bool told_ = false;
    WriteQueue queue_; // last: it ends before what its writes were given
};
