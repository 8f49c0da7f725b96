// The main window's command handlers: acceptance and the send cycle, recall, Debug mode.

#include "base/messages.h"
#include "base/trace.h"
#include "base/waiting.h"
#include "commands/acceptance.h"
#include "commands/command_list.h"
#include "commands/debug_labels.h"
#include "console/debug_timing_box.h"
#include "console/input_hold.h"
#include "console/main_window.h"
#include "serial_link/link_settings.h"
#include "serial_link/serial_link.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// The busy pointer for the length of a send cycle.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

void MainWindow::start_work()
{
    {
        // While the cycle waits and reads, the windows repaint, Escape and a close end the
        // exchange, and the operator's other input is held: nothing else of the console runs
        // until the cycle ends.
        const InputHold::Cycle holding(*input_hold_);
        run_send_cycle();
    }
    input_hold_->release();
}

void MainWindow::close_at_once()
{
    input_hold_->close_at_once();
}

void MainWindow::run_send_cycle()
{
    const std::variant<QString, RefusedCharacters> checked = check_command();
    if (const auto* refused = std::get_if<RefusedCharacters>(&checked)) {
        display_output(display_mode(), message::not_sent(*refused));
        return;
    }
    const QString& to_send = std::get<QString>(checked);
    const std::optional<QStringList> ports = link_->serial_ports();
    if (to_send.isEmpty()) {
        display_output(display_mode(), message::error_4);
        return;
    }
    if (ports == no_ports) {
        display_output(display_mode(), message::error_5);
        return;
    }
    BusyPointer busy;
    withdraw_stop_request();
    std::unique_ptr<SerialPort> port;
    const auto close_port = [&port] {
        if (port)
            port->close();
        port.reset();
    };
    try {
        port = link_->open_serial(selected_port(), read_timeout_s(), [this](const QString& text) {
            port_properties_pane_->setPlainText(text);
        });
        if (!port)
            return;
        const SendOutcome sent = link_->send_command(*port, to_send);
        if (sent == SendOutcome::NotTaken) {
            close_port();
            return;
        }
        std::optional<Reply> reply;
        bool stopped = sent == SendOutcome::Stopped;
        if (!stopped) {
            services_.pause(std::chrono::duration<double>(wait_s()));
            stopped = stop_requested();
        }
        if (!stopped) {
            reply = link_->get_output(*port);
            stopped = reply && reply->end == ReplyEnd::Stopped;
        }
        if (stopped) {
            close_port();
            if (reply && !reply->lines.isEmpty())
                display_output(display_mode(), format_output(reply->lines));
            display_output(display_mode(), message::exchange_cancelled);
            return;
        }
        display_output(display_mode(),
                       format_output(reply ? std::optional(reply->lines) : std::nullopt));
        if (reply) {
            const QString notice =
                cut_notice(*reply, reply_limits(std::chrono::seconds(port->settings().timeout_s)));
            if (!notice.isEmpty())
                display_output(display_mode(), notice);
        }
        close_port();
    } catch (const std::exception& e) {
        const QString reason = QString::fromStdString(e.what());
        trace::line({"exception caught: ", reason});
        close_port();
        display_output(display_mode(), message::error_3);
        display_output(display_mode(), message::error_3_reason(reason));
    }
}

std::variant<QString, RefusedCharacters> MainWindow::check_command()
{
    const QString entered = command_entry_->text();
    const std::variant<QString, RefusedCharacters> cleaned = clean_input(entered, debug());
    const auto* refused = std::get_if<RefusedCharacters>(&cleaned);
    // A refused input is recorded as typed, so that Up brings it back to be corrected.
    const QString to_send = refused ? QString() : std::get<QString>(cleaned);
    const QString& recorded = refused ? entered : to_send;
    if (refused) {
        QStringList codes;
        for (const char32_t c : *refused)
            codes.append(message::code_point(c));
        trace::line({"refused:", codes.join(u' ')});
    } else {
        trace::line({"to_send:", to_send, "length:", to_send.size()});
    }
    if (!recorded.isEmpty())
        recall_.record_sent(recorded);
    record_transmitted(recorded);
    command_entry_->clear();
    command_entry_->setFocus();

    const CommandCatalogue catalogue = command_catalogue();
    firmware_pane_->setPlainText(QStringLiteral("commands from firmware: ") + catalogue.fw);
    if (refused)
        return *refused;

    const AcceptanceResult result = accept_command(to_send, catalogue, debug());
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

void MainWindow::record_transmitted(const QString& input)
{
    QTextCursor cursor(transmitted_pane_->document());
    cursor.insertText(transmitted_line(input) + u'\n');
}

void MainWindow::walk_recall(Qt::Key key)
{
    const RecallList::Step step = key == Qt::Key_Up ? recall_.up() : recall_.down();
    if (step.clear_entry) {
        command_entry_->clear();
        command_entry_->setFocus();
    }
    if (step.put)
        command_entry_->insert(*step.put);
}

void MainWindow::clear_transmitted()
{
    transmitted_pane_->clear();
    recall_.clear();
}

void MainWindow::switch_debug_mode(bool on)
{
    if (on) {
        display_output(display_mode(), message::debug_on);
    } else {
        debug_box_->reset_timing();
        display_output(display_mode(), message::debug_off);
    }
    debug_box_->set_timing_enabled(on);
}

int MainWindow::read_timeout_s() const
{
    return debug() ? whole_seconds(timeout_s()) : standard_timeout_s;
}
