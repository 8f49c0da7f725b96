#pragma once

#include "commands/command_list.h"
#include "line/serial_line.h"
#include "send_cycle/display_mode.h"
#include "send_cycle/input_record.h"
#include "serial_link/exchange_timing.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class PortSelection;

// A mark of the system's serial ports that moves whenever a port may have come or gone; none
// when that is not known.
using PortsMark = std::function<std::optional<QByteArray>()>;

// The settings in force when the operator made a Send.
struct SendSettings {
    bool debug = false;
    int timeout_s = standard_timeout_s; // the read timeout, whole seconds
    double wait_s = standard_wait_s;
    DisplayMode mode = DisplayMode::Add;
};

// The texts an exchange's outcome shows in the Received pane, in order: the failures before the
// reply, then the reply together with what ended it, or Error 2 when nothing came.
QStringList outcome_outputs(const ExchangeOutcome& outcome);

// The operator's actions, run one at a time in the order made. A Send checks its input and
// runs its exchange on the line; what the operator does meanwhile (another Send, a Clear, a
// Save) waits behind it as an action, so that what each shows comes in the order made. The
// window's thread never waits: an action that takes time ends when its result comes back.
class SendCycle : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void()>;

    // The catalogue and the port's selection outlive the cycle.
    SendCycle(SerialLine& line, const CommandCatalogue& catalogue, const PortSelection& port);

    // Checks and records the input in its turn, then shows its refusal or exchanges it, on the
    // port selected at the moment of the Send.
    void send(const QString& entered, const SendSettings& settings);
    // Clear Transmitted, in its turn.
    void clear_transmitted();
    // Any other action, in its turn: `start` calls `done` once it has ended, at once or later;
    // `cancel`, when given, is what Escape does while it runs.
    void run_in_turn(std::function<void(Done done)> start, std::function<void()> cancel = {});
    // An action that ends when it returns.
    void run_in_turn(const std::function<void()>& action);

    // Escape: the running action stops (an exchange within a wait slice, with its reply so far),
    // and the sends made before are not made, each told; the other actions still run.
    void cancel();
    // The program ends: the running exchange stops and nothing waiting runs.
    void stop_all();

    // A Send lists the ports before its exchange (Error 5 when there is none, a failed listing
    // told) unless `mark` shows them unchanged since a listing found some. Without a mark, every
    // Send lists them.
    void set_ports_mark(PortsMark mark) { ports_mark_ = std::move(mark); }
    // The mark as a listing is asked for; handed to ports_found once that listing found ports.
    std::optional<QByteArray> ports_mark_now() const;
    void ports_found(const std::optional<QByteArray>& mark_before_listing);

    // An action is under way: the window shows the busy pointer.
    bool busy() const { return running_; }

    // The inputs checked so far: the Transmitted pane's lines and the recall list.
    InputRecord& input_record() { return input_record_; }
    const InputRecord& input_record() const { return input_record_; }

signals:
    void busy_changed(bool busy);
    // What a send shows, told in its turn to the window, which connects to these.
    void output(DisplayMode mode, const QString& text); // for the Received pane
    void port_opened(const QString& properties);        // for the properties pane
    // A command went to the controller; what came back, in the first line the Received pane
    // shows of it: the first failure's, else the reply's, its notice or Error 2; empty when
    // nothing is shown.
    void exchanged(const QString& command, const QString& reply_first_line);

private:
    struct Action {
        std::function<void(const Done&, bool send_cancelled)> start;
        std::function<void()> cancel;
        bool is_send = false;
        bool send_cancelled = false; // a send waiting when Escape came
    };

    void push(Action action);
    void run_next();
    void set_running(bool running);
    void tell_busy();
    void start_send(const QString& entered, const QString& port, const SendSettings& settings,
                    bool cancelled, const Done& done);
    void take_outcome(const ExchangeOutcome& outcome);

    SerialLine& line_;
    const CommandCatalogue& catalogue_;
    const PortSelection& port_;
    InputRecord input_record_;
    std::deque<Action> waiting_;
    bool running_ = false;
    bool draining_ = false;  // run_next is on the stack
    bool busy_told_ = false; // what busy_changed last said
    std::function<void()> cancel_running_;
    quint64 action_number_ = 0; // of the running action, so that a late `done` is ignored

    // The exchange under way, with what its outcome is shown in.
    struct PendingExchange {
        SerialLine::RequestId id;
        QString command;
        DisplayMode mode;
        Done done;
        std::optional<QByteArray> mark; // before the ports were listed for it
    };
    std::optional<PendingExchange> exchange_;

    PortsMark ports_mark_;
    // The mark taken before the last listing that found ports.
    std::optional<QByteArray> found_at_mark_;
};
