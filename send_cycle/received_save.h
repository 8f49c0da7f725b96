#pragma once

#include "send_cycle/display_mode.h"
#include "send_cycle/send_cycle.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class LogSave;

// Save Received, as an action in the operator's order: the path is asked for in its turn, and
// the Received pane's text as it is by then is written there. Escape stops a write under way.
class ReceivedSave : public QObject {
    Q_OBJECT

public:
    // Asks the operator for the path and hands it to `chosen`, at once or later; an empty path
    // means cancelled.
    using AskPath = std::function<void(std::function<void(const QString&)> chosen)>;
    // The Received pane's text as it is written to the log.
    using TextToSave = std::function<QString()>;

    // The cycle outlives the save. Without `ask_path`, every save counts as cancelled.
    ReceivedSave(SendCycle& cycle, AskPath ask_path, TextToSave text_to_save);
    ~ReceivedSave() override;

    void save(DisplayMode mode);

signals:
    void output(DisplayMode mode, const QString& text); // a failure, for the Received pane

private:
    void write_pane(const QString& path, DisplayMode mode, const SendCycle::Done& done);

    SendCycle& cycle_;
    AskPath ask_path_;
    TextToSave text_to_save_;
    std::unique_ptr<LogSave> log_save_; // the write under way
};
