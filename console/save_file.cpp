// Save Received: the Received pane into a log file of the operator's choice.

#include "base/messages.h"
#include "base/trace.h"
#include "console/log_file.h"
#include "console/main_window.h"

void MainWindow::save_file()
{
    const QString path = services_.ask_log_path ? services_.ask_log_path(this) : QString();
    if (path.isEmpty())
        return; // cancelled
    if (const std::optional<QString> failure =
            write_log_file(path, received_pane_->text_for_saving())) {
        trace::line({"could not open/create file:", *failure});
        display_output(display_mode(), message::save_failed(*failure));
    }
}
