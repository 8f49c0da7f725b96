// The main window's command handlers: acceptance and the send cycle, recall, Debug mode.

#include "commands/acceptance.h"
#include "commands/command_list.h"
#include "commands/debug_labels.h"
#include "console/main_window.h"
#include "console/seconds_slider.h"
#include "console/trace.h"
#include "serial_link/link_settings.h"
#include "serial_link/serial_link.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// The busy pointer for the length of a send cycle.
class BusyPointer {
public:
    // Qt keeps override cursors on a stack, so this push needs the one pop in the destructor,
    // which also runs on an early return or an exception.
    BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

// check_command runs before the ports are tested, so the input is shown in the history and cleared
// from the entry field even when nothing can be sent. An empty result means refusal and is tested
// first on the error side: a refused input with no ports gives Error 4, not Error 5.
void MainWindow::start_work()
{
    const QString to_send = check_command();
    const std::optional<QStringList> ports = link_->serial_ports();
    if (!to_send.isEmpty() && ports != no_ports) {
        // While the cycle waits and reads, the windows repaint but the operator's input waits
        // in the window system's queue: nothing else of the console runs until the cycle ends.
        BusyPointer busy;
        // Declared outside the try block so that the handler can still close a port opened before
        // the exception.
        std::unique_ptr<SerialPort> ser;
        try {
            ser =
                link_->open_serial(selected_option(), read_timeout_s(),
                                   [this](const QString& text) { text_port->setPlainText(text); });
            // A null port ends the cycle without an error text from here; busy still restores the
            // pointer.
            if (!ser)
                return;
            link_->send_command(*ser, to_send);
            // This wait applies in both modes, unlike the read timeout, which read_timeout_s takes
            // from its control only in Debug mode.
            services_.pause(std::chrono::duration<double>(wait_var()));
            const std::optional<Reply> receive = link_->get_output(*ser);
            display_output(display_mode(),
                           format_output(receive ? std::optional(receive->lines) : std::nullopt));
            if (receive && receive->cut)
                display_output(display_mode(), reply_cut_text);
            ser->close();
        } catch (const std::exception& e) {
            const QString others = QString::fromStdString(e.what());
            trace::line({"exception caught: ", others});
            if (ser)
                ser->close();
            display_output(display_mode(),
                           QStringLiteral("Error 3: check ports, device, connection...\n"));
            display_output(display_mode(), QStringLiteral("Error message is: %1").arg(others));
        }
    } else if (to_send.isEmpty()) {
        display_output(display_mode(),
                       QStringLiteral("Error 4: command %1 not accepted \n").arg(to_send));
    } else {
        display_output(display_mode(), QStringLiteral("Error 5: no ports found \n"));
    }
}

// Returns the text to send, or an empty string when it is refused. The recall list and the history
// get the input before the verdict, so they are given refused commands too. An empty input in
// Debug mode gets the Debug verdict but still returns empty, so start_work reports it as not
// accepted.
QString MainWindow::check_command()
{
    const QString to_send = clean_input(e_command->text());
    trace::line({"to_send:", to_send, "length:", to_send.size()});
    if (!to_send.isEmpty())
        recall_.record_sent(to_send);
    history(to_send);
    e_command->clear();
    e_command->setFocus();

    const CommandCatalogue catalogue = c_list();
    text_fw->setPlainText(QStringLiteral("commands from firmware: ") + catalogue.fw);

    const AcceptanceResult result = accept_command(to_send, catalogue, debug() == 1);
    switch (result.verdict) {
    case Acceptance::Setting:
        trace::line({"command accepted", "\nFW:", catalogue.fw});
        trace::line({"from liste2: ", result.matched});
        return to_send;
    case Acceptance::Query:
        trace::line({"command accepted", "\nFW:", catalogue.fw});
        return to_send;
    case Acceptance::Debug:
        return to_send;
    case Acceptance::Refused:
        break;
    }
    return {};
}

const QStringList& MainWindow::entry_list(const QString& inp)
{
    return recall_.entry_list(inp);
}

void MainWindow::history(const QString& inp)
{
    // A new cursor on a document stands at its start, so the newest line goes on top.
    QTextCursor cursor(text_cmd_history->document());
    cursor.insertText(transmitted_line(inp) + u'\n');
}

void MainWindow::index(int key)
{
    const RecallList::Step step = key == Qt::Key_Up ? recall_.up() : recall_.down();
    if (step.clear_entry) {
        e_command->clear();
        e_command->setFocus();
    }
    // insert adds at the text cursor, so a step that replaces the entry must have cleared it
    // first.
    if (step.put)
        e_command->insert(*step.put);
}

void MainWindow::clear_window_t()
{
    text_cmd_history->clear();
    recall_.clear();
}

void MainWindow::debug_info()
{
    const bool on = debug() == 1;
    if (on) {
        display_output(display_mode(),
                       QStringLiteral("Debug Mode Enabled! All inputs accepted. \n"));
    } else {
        // Leaving Debug mode puts both sliders back to their minimum. Without this, a long wait
        // chosen there would still delay each command while its slider is disabled.
        set_slider_seconds(*scale, timeout_min_s);
        l_scale->setText(timeout_label(timeout_min_s));
        set_slider_seconds(*wscale, wait_min_s);
        l_wscale->setText(wait_label(wait_min_s));
        display_output(display_mode(),
                       QStringLiteral("Debug Mode Disabled! Only listed commands accepted. \n"));
    }
    for (QWidget* control : {static_cast<QWidget*>(l_scale), static_cast<QWidget*>(scale),
                             static_cast<QWidget*>(l_wscale), static_cast<QWidget*>(wscale)})
        control->setEnabled(on);
}

void MainWindow::timeout_display()
{
    l_scale->setText(timeout_label(timeout_var()));
}

void MainWindow::wait_display()
{
    l_wscale->setText(wait_label(wait_var()));
}

int MainWindow::read_timeout_s() const
{
    return debug() == 1 ? whole_seconds(timeout_var()) : standard_timeout_s;
}
