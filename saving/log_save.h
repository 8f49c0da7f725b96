#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <optional>
#include <thread>

// One save of the Received pane's text, made so that the window's thread never waits: a target
// that may block (a FIFO, a terminal, a device) is written on a thread of its own, which
// Escape can stop; a regular file, which never blocks, is written at once.
class LogSave : public QObject {
    Q_OBJECT

public:
    LogSave(QString path, QString text);
    // Stops a write under way and waits for its thread (a slice at most), telling the trace
    // how much was written.
    ~LogSave() override;
    LogSave(const LogSave&) = delete;
    LogSave& operator=(const LogSave&) = delete;

    // Writes, at once or on the save's thread; `finished` follows in either case.
    void start();
    // The write stops at its next slice with a failure that says so.
    void cancel() { cancelled_ = true; }

signals:
    // The failure's text, or nothing when the text was saved.
    void finished(const std::optional<QString>& failure);

private:
    Q_INVOKABLE void deliver();

    QString path_;
    QString text_;
    std::thread writer_;
    std::atomic<bool> cancelled_{false};
    std::atomic<qsizetype> written_{0};
    std::optional<QString> failure_; // written before done_ is set, read after it is seen
    std::atomic<bool> done_{false};
};
