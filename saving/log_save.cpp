/*
 * Runs one file write as a single task on a WriteQueue and emits its outcome once. Both public
 * constructors wrap their content in a Write closure, which start() hands to the queue; the
 * destructor cancels a write still under way.
 */
#include "saving/log_save.h"

#include "base/trace.h"
#include "saving/file_writer.h"
#include "saving/log_file.h"

LogSave::LogSave(QString path, QString text)
    : LogSave(std::move(path),
              [text = std::move(text)](const QString& to, const WriteWatch& watch) {
                  return write_log_file(to, text, QStringConverter::System, native_line_end, watch);
              })
{
}

LogSave::LogSave(QString path, std::function<QByteArray()> make_bytes)
    : LogSave(std::move(path),
              [make_bytes = std::move(make_bytes)](const QString& to, const WriteWatch& watch) {
                  return write_file(to, make_bytes(), watch);
              })
{
}

LogSave::LogSave(QString path, Write write)
    : path_(std::move(path))
    , write_(std::move(write))
{
    connect(&queue_, &WriteQueue::settled, this, [this] {
        if (told_ || !queue_.idle())
            return;
        // Set before the emit, so a later settled cannot tell the outcome twice.
        told_ = true;
        emit finished(queue_.failure());
    });
}

LogSave::~LogSave()
{
    if (!started_ || queue_.idle())
        return;
    queue_.cancel();
    queue_.finish(save_progress_limit);
    trace::line(
        {"save stopped:", static_cast<long long>(written_->load()), "bytes written to", path_});
}

void LogSave::start()
{
    started_ = true;
    // One start per object: the closure is moved out of write_. The task captures no `this`, since
    // it may outlive the save.
    queue_.push([path = path_, write = std::move(write_),
                 written = written_](const std::atomic<bool>& cancelled) {
        return write(path, {&cancelled, written.get()});
    });
}
