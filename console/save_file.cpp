// Save Received: the Received pane into a log file of the operator's choice.

#include "console/log_file.h"
#include "console/main_window.h"
#include "console/trace.h"

#include <QPlainTextEdit>
#include <QTextDocument>

void MainWindow::save_file()
{
    const QString path = services_.ask_log_path ? services_.ask_log_path(this) : QString();
    if (path.isEmpty())
        return; // cancelled
    // The raw text: toPlainText would turn each non-breaking space into a blank.
    const QString text = log_text(console_text->document()->toRawText());
    if (const std::optional<QString> failure = write_log_file(path, text)) {
        trace::line({"could not open/create file:", *failure});
        display_output(display_mode(), QStringLiteral("Error while accessing file: ") + *failure);
    }
}
