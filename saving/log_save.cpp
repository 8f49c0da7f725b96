#include "saving/log_save.h"

#include "base/trace.h"
#include "saving/file_writer.h"
#include "saving/log_file.h"

LogSave::LogSave(QString path, QString text)
    : path_(std::move(path))
    , text_(std::move(text))
{
    connect(&queue_, &WriteQueue::settled, this, [this] {
        if (told_ || !queue_.idle())
            return;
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
    queue_.push([path = path_, text = std::move(text_),
                 written = written_](const std::atomic<bool>& cancelled) {
        return write_log_file(path, text, QStringConverter::System, native_line_end,
                              {&cancelled, written.get()});
    });
}
