/*
 * Takes a turn in the cycle, asks for a path, then writes the pane's text through a LogSave. The
 * `done` handed in travels along each branch, and the next action starts only when it is called.
 */
#include "send_cycle/received_save.h"

#include "base/messages.h"
#include "base/trace.h"
#include "saving/log_save.h"

ReceivedSave::ReceivedSave(SendCycle& cycle, AskPath ask_path, TextToSave text_to_save)
    : cycle_(cycle)
    , ask_path_(std::move(ask_path))
    , text_to_save_(std::move(text_to_save))
{
}

ReceivedSave::~ReceivedSave() = default;

void ReceivedSave::save(DisplayMode mode)
{
    cycle_.run_in_turn(
        [this, mode](const SendCycle::Done& done) {
            if (!ask_path_) {
                done();
                return;
            }
            ask_path_([this, mode, done](const QString& path) {
                if (path.isEmpty())
                    done();
                else
                    write_pane(path, mode, done);
            });
        },
        [this] {
            if (log_save_)
                log_save_->cancel();
        });
}

void ReceivedSave::write_pane(const QString& path, DisplayMode mode, const SendCycle::Done& done)
{
    log_save_ = std::make_unique<LogSave>(path, text_to_save_());
    connect(log_save_.get(), &LogSave::finished, this,
            [this, mode, done](const std::optional<QString>& failure) {
                if (failure) {
                    trace::line({"could not open/create file:", *failure});
                    emit output(mode, message::save_failed(*failure));
                }
                // The signal comes from the LogSave itself, so it is deleted later, not inside its
                // own emit. It leaves log_save_ before `done`, which may at once start another
                // save that fills log_save_.
                log_save_.release()->deleteLater();
                done();
            });
    log_save_->start();
}
