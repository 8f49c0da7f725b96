#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// File writes run one after another, in the order they were queued, on a thread of their own:
// the thread that queues them never waits on a file, however slow the target. The first write
// that fails ends the queue: what is queued behind it is dropped and nothing more is taken.
class WriteQueue : public QObject {
    Q_OBJECT

public:
    // One write, told when to stop early (a write that waits on its target watches it).
    // Returns its failure's text, or nothing.
    using Write = std::function<std::optional<QString>(const std::atomic<bool>& cancelled)>;

    WriteQueue();
    // finish() with no time given.
    ~WriteQueue() override;
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    void push(Write write);
    // The write under way and those queued stop at their next slice.
    void cancel();
    // Whether every write queued so far is done or dropped.
    bool idle() const;
    // The failure that ended the queue, if one did.
    std::optional<QString> failure() const;

    // Gives the queued writes up to `bound` to be done, and takes no more. A write still under
    // way then is cancelled and left to end on its thread, with what is queued behind it
    // dropped, and no signal follows. Returns whether everything queued was done in time.
    bool finish(std::chrono::milliseconds bound = {});

signals:
    // The queue has become idle, or a write failed; on the thread that made the queue.
    void settled();
    // The same, emitted on the writing thread; only the queue connects to it.
    void settled_on_writer(QPrivateSignal);

private:
    struct Shared;
    static void serve(const std::shared_ptr<Shared>& shared, WriteQueue* queue);

    std::shared_ptr<Shared> shared_;
    std::thread writer_;
};
