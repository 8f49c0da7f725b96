#include "saving/write_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct WriteQueue::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Write> writes;
    bool writing = false;
    std::optional<QString> failure;
    bool finishing = false; // nothing more is pushed; the thread ends once the queue is empty
    bool abandoned = false; // the queue is gone: the rest is dropped and nothing is emitted
    std::atomic<bool> cancelled{false};
};

WriteQueue::WriteQueue()
    : shared_(std::make_shared<Shared>())
{
    // Made here, on this thread, and only referenced by the writing thread's emission: the
    // call is built, run and freed where the queue lives.
    connect(this, &WriteQueue::settled_on_writer, this, &WriteQueue::settled, Qt::QueuedConnection);
    writer_ = std::thread(serve, shared_, this);
}

WriteQueue::~WriteQueue()
{
    finish();
}

void WriteQueue::serve(const std::shared_ptr<Shared>& shared, WriteQueue* queue)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return !shared->writes.empty() || shared->finishing; });
        if (shared->writes.empty() || shared->abandoned) {
            const std::deque<Write> dropped = std::move(shared->writes);
            lock.unlock(); // what the dropped writes hold is freed on this thread, unlocked
            return;
        }
        Write write = std::move(shared->writes.front());
        shared->writes.pop_front();
        shared->writing = true;
        lock.unlock();
        std::optional<QString> failure = write(shared->cancelled);
        write = nullptr;
        std::deque<Write> dropped;
        lock.lock();
        shared->writing = false;
        if (failure) {
            shared->failure = std::move(failure);
            dropped = std::move(shared->writes);
        }
        // Emitted under the lock, which the queue's end takes before it goes.
        if (!shared->abandoned && (shared->writes.empty() || shared->failure))
            emit queue->settled_on_writer(QPrivateSignal());
        shared->changed.notify_all();
        if (!dropped.empty()) {
            lock.unlock();
            dropped.clear();
            lock.lock();
        }
    }
}

void WriteQueue::push(Write write)
{
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->failure || shared_->finishing)
            return;
        shared_->writes.push_back(std::move(write));
    }
    shared_->changed.notify_all();
}

void WriteQueue::cancel()
{
    shared_->cancelled = true;
}

bool WriteQueue::idle() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->writes.empty() && !shared_->writing;
}

std::optional<QString> WriteQueue::failure() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->failure;
}

bool WriteQueue::finish(std::chrono::milliseconds bound)
{
    if (!writer_.joinable())
        return idle();
    std::unique_lock lock(shared_->mutex);
    shared_->finishing = true;
    shared_->changed.notify_all();
    const bool done = shared_->changed.wait_for(
        lock, bound, [&] { return shared_->writes.empty() && !shared_->writing; });
    shared_->abandoned = true;
    lock.unlock();
    shared_->changed.notify_all();
    if (done) {
        writer_.join();
    } else {
        shared_->cancelled = true;
        writer_.detach(); // it holds what it needs, and ends when its write returns
    }
    return done;
}
