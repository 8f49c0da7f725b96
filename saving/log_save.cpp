#include "saving/log_save.h"

#include "base/trace.h"
#include "saving/log_file.h"

#include <QMetaObject>

LogSave::LogSave(QString path, QString text)
    : path_(std::move(path))
    , text_(std::move(text))
{
}

LogSave::~LogSave()
{
    if (!writer_.joinable())
        return;
    const bool under_way = !done_;
    cancelled_ = true;
    writer_.join();
    if (under_way)
        trace::line(
            {"save stopped:", static_cast<long long>(written_.load()), "bytes written to", path_});
}

void LogSave::start()
{
    if (!may_block(path_)) {
        const std::optional<QString> failure = write_log_file(path_, text_);
        // Told from the event loop, as a save on its own thread is.
        QMetaObject::invokeMethod(
            this, [this, failure] { emit finished(failure); }, Qt::QueuedConnection);
        return;
    }
    writer_ = std::thread([this] {
        const std::optional<QString> failure = write_log_file(
            path_, text_, QStringConverter::System, native_line_end, {&cancelled_, &written_});
        done_ = true;
        QMetaObject::invokeMethod(
            this, [this, failure] { emit finished(failure); }, Qt::QueuedConnection);
    });
}
