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
        failure_ = write_log_file(path_, text_);
        done_ = true;
        // Told from the event loop, as a save on its own thread is.
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
        return;
    }
    writer_ = std::thread([this] {
        failure_ = write_log_file(path_, text_, QStringConverter::System, native_line_end,
                                  {&cancelled_, &written_});
        done_ = true; // after the failure, which the window's thread reads once it sees this
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    });
}

void LogSave::deliver()
{
    if (done_)
        emit finished(failure_);
}
