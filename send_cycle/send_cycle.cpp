/*
 * Queues the operator's actions and runs them one after another, so that their outputs appear in
 * the order made. push() puts an action into waiting_, run_next() starts it, and the `done` it was
 * given leads back to run_next() for the following one. A send goes through start_send() to the
 * line and comes back in take_outcome(), with exchange_ holding what is needed between the two.
 * The running flag, the cancel function and the action number describe the one action under way.
 */
#include "send_cycle/send_cycle.h"

#include "base/messages.h"
#include "base/trace.h"
#include "commands/character_names.h"
#include "serial_link/port_selection.h"
#include "serial_link/reply_text.h"

namespace {

// The trace lines of a checked input.
void trace_check(const InputCheck& check, const CommandCatalogue& catalogue)
{
    // Refused characters end the trace here, since the variant then holds no text and std::get
    // below would throw.
    if (const auto* refused = std::get_if<RefusedCharacters>(&check.cleaned)) {
        QStringList codes;
        for (const char32_t c : *refused)
            codes.append(code_point(c));
        trace::line({"refused:", codes.join(u' ')});
        return;
    }
    const QString& cleaned = std::get<QString>(check.cleaned);
    trace::line({"to_send:", cleaned, "length:", cleaned.size()});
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
}

} // namespace

QStringList outcome_outputs(const ExchangeOutcome& outcome)
{
    QStringList outputs = outcome.failures;
    // With the failure "A", a reply of "12.5" and the notice "stopped", the outputs are "A" and
    // one text with "12.5" and "stopped" on two lines. Without reply lines, the notice stands
    // alone and error_2 follows it when outcome.read is set.
    if (!outcome.lines.isEmpty()) {
        QString text = format_output(outcome.lines);
        if (!outcome.notice.isEmpty()) {
            if (!text.endsWith(u'\n'))
                text += u'\n'; // a partial last line still ends its line
            text += outcome.notice;
        }
        outputs.append(text);
        return outputs;
    }
    if (!outcome.notice.isEmpty())
        outputs.append(outcome.notice);
    if (outcome.read)
        outputs.append(message::error_2);
    return outputs;
}

SendCycle::SendCycle(SerialLine& line, const CommandCatalogue& catalogue, const PortSelection& port)
    : line_(line)
    , catalogue_(catalogue)
    , port_(port)
{
}

void SendCycle::send(const QString& entered, const SendSettings& settings)
{
    Action action;
    action.is_send = true;
    // The port and settings are those in force now, whenever the send comes to run.
    action.start = [this, entered, port = port_.port(), settings](const Done& done,
                                                                  bool cancelled) {
        start_send(entered, port, settings, cancelled, done);
    };
    action.cancel = [this] {
        if (exchange_)
            line_.cancel(exchange_->id);
    };
    push(std::move(action));
}

void SendCycle::clear_transmitted()
{
    run_in_turn([this] { input_record_.clear(); });
}

void SendCycle::run_in_turn(std::function<void(Done)> start, std::function<void()> cancel)
{
    // The flags mark it as no send, so cancel() leaves it in the queue to run as usual.
    push({[start = std::move(start)](const Done& done, bool) { start(done); }, std::move(cancel),
          false, false});
}

void SendCycle::run_in_turn(const std::function<void()>& action)
{
    run_in_turn([action](const Done& done) {
        action();
        done();
    });
}

void SendCycle::push(Action action)
{
    waiting_.push_back(std::move(action));
    run_next();
}

void SendCycle::run_next()
{
    // An action that ends at once calls `done` inside its start, which comes back here. Returning
    // leaves the next action to the loop, so a long row of short actions doesn't deepen the stack.
    if (draining_)
        return; // the loop below takes the next one
    draining_ = true;
    while (!running_ && !waiting_.empty()) {
        Action action = std::move(waiting_.front());
        waiting_.pop_front();
        const quint64 number = ++action_number_;
        // The cancel function and the running flag are set before the start: a `done` called
        // inside it clears them, and setting them afterwards would mark a finished action as
        // running.
        cancel_running_ = action.cancel;
        set_running(true);
        action.start(
            [this, number] {
                // A second `done`, or one that comes after stop_all() has moved the number on,
                // must not end the action now running.
                if (number != action_number_ || !running_)
                    return;
                cancel_running_ = {};
                set_running(false);
                run_next();
            },
            action.send_cancelled);
    }
    draining_ = false;
    tell_busy();
}

void SendCycle::set_running(bool running)
{
    running_ = running;
}

void SendCycle::tell_busy()
{
    // Told once the actions that end at once have run, so that they never flicker.
    if (busy_told_ == running_)
        return;
    busy_told_ = running_;
    emit busy_changed(running_);
}

void SendCycle::cancel()
{
    if (running_ && cancel_running_)
        cancel_running_();
    // Only sends already waiting get the mark; start_send() still checks and records them in their
    // turn. One made after this call starts unmarked.
    for (Action& action : waiting_)
        action.send_cancelled = action.send_cancelled || action.is_send;
}

void SendCycle::stop_all()
{
    // Emptied first, so that a `done` called during cancel_all() finds nothing to start.
    waiting_.clear();
    line_.cancel_all();
    // Nothing more is shown: the outcome of the exchange under way is not waited for.
    exchange_.reset();
    cancel_running_ = {};
    ++action_number_;
    set_running(false);
    tell_busy();
}

void SendCycle::start_send(const QString& entered, const QString& port,
                           const SendSettings& settings, bool cancelled, const Done& done)
{
    const InputCheck check = check_input(entered, settings.debug, catalogue_);
    trace_check(check, catalogue_);
    // Recorded before the cancelled check, so an input that Escape kept back is still in the
    // record. A refused one shows its refusal even when cancelled.
    input_record_.record(entered, check);
    if (!check.accepted()) {
        emit output(settings.mode, check.refusal);
        done();
        return;
    }
    if (cancelled) {
        emit output(settings.mode, message::not_sent_waiting(check.to_send));
        done();
        return;
    }
    ExchangeRequest request;
    request.command = check.to_send;
    request.settings.port = port;
    request.settings.silence = std::chrono::seconds(settings.timeout_s);
    request.settings.wait = std::chrono::duration<double>(settings.wait_s);
    request.settings.read_after_failed_write = true;
    request.requester = Requester::Operator;
    // The mark is read before the listing, so a port that comes or goes during it makes the next
    // mark differ and the next Send list again. While found_at_mark_ is empty it matches no mark,
    // and the Send lists.
    std::optional<QByteArray> mark = ports_mark_now();
    request.list_ports_first = !mark || mark != found_at_mark_;
    if (!request.list_ports_first)
        mark.reset(); // no listing to note
    const auto id = line_.request_exchange(
        request, this, [this](const ExchangeOutcome& outcome) { take_outcome(outcome); });
    exchange_ = PendingExchange{id, request.command, settings.mode, done, std::move(mark)};
}

std::optional<QByteArray> SendCycle::ports_mark_now() const
{
    return ports_mark_ ? ports_mark_() : std::nullopt;
}

void SendCycle::ports_found(const std::optional<QByteArray>& mark_before_listing)
{
    if (mark_before_listing)
        found_at_mark_ = mark_before_listing;
}

void SendCycle::take_outcome(const ExchangeOutcome& outcome)
{
    if (!exchange_)
        return; // stop_all left it untold
    const PendingExchange finished = std::move(*exchange_);
    // Emptied before the signals and `done`: the latter may start the next send at once, and that
    // fills exchange_ anew.
    exchange_.reset();
    // Nothing failed, so its listing, when it made one, found ports.
    if (outcome.failures.isEmpty() && outcome.status != ExchangeStatus::NotSent)
        ports_found(finished.mark);
    // Escape took it out of the line's queue while a poll held the line.
    if (outcome.status == ExchangeStatus::NotSent)
        emit output(finished.mode, message::not_sent_waiting(finished.command));
    if (!outcome.properties.isEmpty())
        emit port_opened(outcome.properties);
    const QStringList outputs = outcome_outputs(outcome);
    for (const QString& text : outputs)
        emit output(finished.mode, text);
    if (outcome.status != ExchangeStatus::NotSent)
        emit exchanged(finished.command,
                       outputs.isEmpty() ? QString() : outputs.first().section(u'\n', 0, 0));
    finished.done();
}
