// The main window's command handlers: acceptance and the send cycle, recall, Debug mode.

#include "base/messages.h"
#include "base/trace.h"
#include "base/waiting.h"
#include "commands/command_list.h"
#include "commands/debug_labels.h"
#include "commands/input_check.h"
#include "console/debug_timing_box.h"
#include "console/input_hold.h"
#include "console/main_window.h"
#include "serial_link/exchange.h"
#include "serial_link/link_settings.h"
#include "serial_link/reply.h"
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
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. Tying the
    // pair to an object's life keeps it balanced on an exception as well; a copy would restore
    // twice, hence no copying.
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
    // Called after the inner block has ended, so the Cycle object is already destroyed and the
    // hold is no longer in its cycle.
    input_hold_->release();
}

void MainWindow::close_at_once()
{
    input_hold_->close_at_once();
}

// Checks the input, then runs one exchange with the port. Refusals are settled in a fixed order:
// refused characters before the ports are even listed, then a command that is not accepted, then
// the lack of a port. An unknown command with no port present thus reports the command. By then
// check_command has already recorded the input and emptied the entry.
void MainWindow::run_send_cycle()
{
    const InputCheck check = check_command();
    if (check.refused_characters()) {
        display_output(display_mode(), check.refusal);
        return;
    }
    const std::optional<QStringList> ports = link_->serial_ports();
    if (!check.accepted()) {
        display_output(display_mode(), check.refusal);
        return;
    }
    if (ports == no_ports) {
        display_output(display_mode(), message::error_5);
        return;
    }
    // Made after the early returns, so a refused input never changes the pointer.
    BusyPointer busy;
    withdraw_stop_request();
    ExchangeSettings settings;
    settings.port = selected_port();
    settings.silence = std::chrono::seconds(read_timeout_s());
    settings.wait = std::chrono::duration<double>(wait_s());
    settings.read_after_failed_write = true;
    ExchangeHooks hooks;
    hooks.pause = services_.pause;
    hooks.opened = [this](const QString& properties) {
        port_properties_pane_->setPlainText(properties);
    };
    hooks.failed = [this](const QString& failure) { display_output(display_mode(), failure); };
    try {
        const ExchangeOutcome outcome =
            exchange(*services_.facility, check.to_send, settings, hooks);
        // A read that brought no lines is still shown, as empty output; lines are shown even if
        // the outcome is not marked as read. The notice follows as a separate output.
        if (outcome.read || !outcome.lines.isEmpty())
            display_output(display_mode(), format_output(outcome.lines));
        if (!outcome.notice.isEmpty())
            display_output(display_mode(), outcome.notice);
    } catch (const std::exception& e) {
        // What the facility does not foresee; the exchange closed the port on its way out.
        const QString reason = QString::fromStdString(e.what());
        trace::line({"exception caught: ", reason});
        display_output(display_mode(), message::error_3);
        display_output(display_mode(), message::error_3_reason(reason));
    }
}

// Judges the entered text and also does the bookkeeping for it: recall list, Transmitted pane,
// firmware pane and trace. This happens whatever the verdict, so it must run once per Send.
InputCheck MainWindow::check_command()
{
    const QString entered = command_entry_->text();
    const CommandCatalogue catalogue = command_catalogue();
    const InputCheck check = check_input(entered, debug(), catalogue);
    // Null when the cleaned input is a string. The reference below then points into check,
    // otherwise to entered; both are local and outlast the clearing of the entry.
    const auto* refused = std::get_if<RefusedCharacters>(&check.cleaned);
    // A refused input is recorded as typed, so that Up brings it back to be corrected.
    const QString& recorded = refused ? entered : std::get<QString>(check.cleaned);
    if (refused) {
        QStringList codes;
        for (const char32_t c : *refused)
            codes.append(message::code_point(c));
        trace::line({"refused:", codes.join(u' ')});
    } else {
        trace::line({"to_send:", recorded, "length:", recorded.size()});
    }
    // An empty input gets its line in the Transmitted pane but no place in the recall list.
    if (!recorded.isEmpty())
        recall_.record_sent(recorded);
    record_transmitted(recorded);
    command_entry_->clear();
    command_entry_->setFocus();

    firmware_pane_->setPlainText(QStringLiteral("commands from firmware: ") + catalogue.fw);
    // The verdict is only traced here; run_send_cycle acts on it.
    switch (check.acceptance.verdict) {
    case Acceptance::Setting:
        trace::line({"command accepted", "\nFW:", catalogue.fw});
        trace::line({"from liste2: ", check.acceptance.matched});
        break;
    case Acceptance::Query:
        trace::line({"command accepted", "\nFW:", catalogue.fw});
        break;
    case Acceptance::Debug:
    case Acceptance::Refused:
        break;
    }
    return check;
}

void MainWindow::record_transmitted(const QString& input)
{
    // A new cursor stands at the document's start, so the newest line goes on top: sending A and
    // then B leaves B above A.
    QTextCursor cursor(transmitted_pane_->document());
    cursor.insertText(transmitted_line(input) + u'\n');
}

// Any key other than Up counts as Down. Clearing comes before inserting, because insert() adds at
// the cursor: without it, recalling xyz over abc could give abcxyz.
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
    // The recall list goes with the pane, so Up no longer brings back inputs cleared from view.
    recall_.clear();
}

void MainWindow::switch_debug_mode(bool on)
{
    if (on) {
        display_output(display_mode(), message::debug_on);
    } else {
        // Leaving Debug mode puts the timing back before its controls are disabled, so no earlier
        // setting stays behind in them.
        debug_box_->reset_timing();
        display_output(display_mode(), message::debug_off);
    }
    debug_box_->set_timing_enabled(on);
}

int MainWindow::read_timeout_s() const
{
    // Outside Debug mode the timeout control is ignored. The result becomes the silence of the
    // exchange, which is set in whole seconds.
    return debug() ? whole_seconds(timeout_s()) : standard_timeout_s;
}
