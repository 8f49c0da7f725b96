/*
 * Runs a sequence of steps against the line without blocking. proceed() is the loop: it begins and
 * runs steps until one needs a reply or some time to pass, and the line's or the clock's callback
 * then enters it again. send() keeps a single exchange in pending_, replies become readings in
 * latest_, and conditions, alarms and estimates are judged from there. fail() is the way into an
 * abort, which stops the steps, switches the laser off, reads it back and, once it reads zero,
 * runs the on-abort steps. The outcome is told by end_abort() or at the end of proceed().
 */
#include "sequence/sequence_engine.h"

#include "base/messages.h"
#include "serial_link/exchange_reading.h"
#include "serial_link/reply_text.h"

#include <QLocale>

#include <cmath>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// The fewest decimals, up to six, that write `value` exactly.
int decimals_of(double value)
{
    for (int decimals = 0; decimals < 6; ++decimals) {
        // 0.25 gives 0.25, 2.5 and 25, so two decimals. The margin is needed because many decimal
        // fractions have no exact binary form and the product may miss the whole number slightly.
        const double scaled = value * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            return decimals;
    }
    return 6;
}

QString number_text(double value, int decimals)
{
    // The C locale writes a point whatever the system's language; run_ramp() counts the decimals
    // after that point.
    return QLocale::c().toString(value, 'f', decimals);
}

QString reading_shown(const Reading& reading)
{
    if (reading.status == ReadingStatus::Ok)
        return reading.unit.isEmpty() ? reading.value_text
                                      : reading.value_text + u' ' + reading.unit;
    return reading.text.isEmpty() ? reading_status_name(reading.status) : reading.text;
}

bool is_done(const ExchangeOutcome& outcome)
{
    return reply_lines(outcome.lines).lines == QStringList{setting_taken};
}

// A failed exchange in one line: its message, or the reply it gave.
QString failure_of(const ExchangeOutcome& outcome)
{
    const QString message = outcome.message();
    if (!message.isEmpty())
        return one_line(message);
    return one_line(reply_lines(outcome.lines).lines.join(u' '));
}

// The set values a ramp sends from `from`: `step` apart, the last one its target.
int ramp_steps(const SequenceStep& ramp, double from)
{
    // From 20 to 25 with a step of 2 the quotient is 2.5, so three values go out: 22, 24 and 25.
    // Taking off 1e-9 keeps a quotient that rounding left just above 5 from becoming 6. A ramp
    // already at its target still sends it once. The step must be above zero.
    return std::max(1, int(std::ceil(std::abs(ramp.value - from) / ramp.step - 1e-9)));
}

QString cause_text(AbortCause cause)
{
    switch (cause) {
    case AbortCause::Operator:
        return message::sequence_aborted_by_operator;
    case AbortCause::PortLost:
        return message::sequence_port_lost;
    case AbortCause::StopSignal:
        return message::sequence_stop_signal;
    case AbortCause::WindowClosed:
        return message::sequence_window_closed;
    // For these the engine hands fail() a full message itself, so they have no text here.
    case AbortCause::StepFailed:
    case AbortCause::Timeout:
    case AbortCause::Alarm:
        break;
    }
    return {};
}

qint64 whole_seconds(milliseconds time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time).count();
}

// The step's first word: "settle timed out", "wait until timed out".
QString step_word(const SequenceStep& step)
{
    return step.kind == StepKind::WaitUntil ? QStringLiteral("wait until")
                                            : step.text.section(u' ', 0, 0);
}

} // namespace

SequenceEngine::SequenceEngine(Sequence sequence, SequenceLine& line, PollClock& clock,
                               AlarmCheck alarm)
    : sequence_(std::move(sequence))
    , line_(line)
    , clock_(clock)
    , alarm_(std::move(alarm))
{
    estimate_ = estimate_sequence(sequence_, {});
}

SequenceEstimate SequenceEngine::estimate() const
{
    QHash<QString, double> known;
    // Readings are kept under the query with its question mark, while the estimate works with
    // setting names, so the mark is cut off.
    for (auto reading = latest_.begin(); reading != latest_.end(); ++reading)
        if (reading->reading.status == ReadingStatus::Ok && reading.key().endsWith(u'?'))
            known.insert(reading.key().chopped(1), reading->reading.value);
    return estimate_sequence(sequence_, known);
}

QString SequenceEngine::start(bool laser_on_permitted)
{
    // The refusals below leave the status at Ready, so start() may be tried again after them. An
    // empty text means started, though a step may already have failed by then, as proceed() runs
    // inside this call.
    if (status_ != SequenceStatus::Ready)
        return message::sequence_already_run;
    const QList<SequenceStep> laser_on = sequence_.laser_on_steps();
    if (!laser_on.isEmpty() && !laser_on_permitted) {
        QStringList steps;
        for (const SequenceStep& step : laser_on)
            steps.append(QStringLiteral("line %1: %2").arg(step.line).arg(step.text));
        return message::sequence_laser_not_permitted(steps.join(QStringLiteral(", ")));
    }
    if (const std::optional<QString> alarm = active_alarm())
        return message::sequence_alarm_active(*alarm);
    laser_on_permitted_ = laser_on_permitted;
    estimate_ = estimate();
    status_ = SequenceStatus::Running;
    started_at_ = now();
    proceed();
    return {};
}

void SequenceEngine::pause()
{
    if (status_ != SequenceStatus::Running)
        return;
    status_ = SequenceStatus::Paused;
    clock_.cancel();
    // ends_at is a point in time and would pass during the pause, so the rest is kept instead.
    // Ending at 60 s and paused at 45 s leaves 15 s; resumed at 100 s, it ends at 115 s. An
    // exchange under way is not cancelled: its reply is still taken, but proceed() does not move
    // on.
    run_.left = std::max(run_.ends_at - now(), 0ms);
    emit changed();
}

void SequenceEngine::resume()
{
    if (status_ != SequenceStatus::Paused)
        return;
    status_ = SequenceStatus::Running;
    run_.ends_at = now() + run_.left;
    // The condition was not judged during the pause, so its hold starts from nothing.
    run_.holds_since.reset();
    run_.held = 0ms;
    run_.ramp_from.reset(); // read back afresh
    proceed();
}

void SequenceEngine::abort(AbortCause cause)
{
    fail(cause_text(cause));
}

const SequenceStep* SequenceEngine::current() const
{
    return index_ < sequence_.steps.size() ? &sequence_.steps[index_] : nullptr;
}

int SequenceEngine::current_line() const
{
    if (const SequenceStep* step = current())
        return step->line;
    return sequence_.steps.isEmpty() ? 0 : sequence_.steps.last().line;
}

void SequenceEngine::proceed()
{
    // The status is tested again on each round because begin_step() and run_step() may fail the
    // sequence. A sent command sets pending_ and so ends the loop until its reply.
    while (status_ == SequenceStatus::Running && !pending_) {
        if (!current()) {
            status_ = SequenceStatus::Finished;
            ended_at_ = now();
            outcome_ = message::sequence_finished;
            clock_.cancel();
            emit changed();
            emit ended(outcome_);
            return;
        }
        if (!run_.begun) {
            begin_step();
            continue;
        }
        // False means that the step waits for a reply or for time, or has failed.
        if (!run_step())
            break;
        ++index_;
        run_ = {};
    }
    // With no reply to wait for, the clock has to wake the engine. own_query_after is the longest
    // sleep, after which a condition's reading is stale and asked again. A wait or a ramp due
    // earlier shortens it, and one already overdue gives 0.
    if (status_ == SequenceStatus::Running && !pending_) {
        milliseconds delay = own_query_after;
        if (const SequenceStep* step = current(); step && step->kind == StepKind::Wait)
            delay = std::clamp(run_.ends_at - now(), 0ms, delay);
        else if (step && step->kind == StepKind::Ramp && run_.ramp_from)
            delay = std::clamp(run_.ramp_began + next_ramp_due(*step) - now(), 0ms, delay);
        schedule(delay);
    }
    emit changed();
}

void SequenceEngine::begin_step()
{
    run_ = {};
    run_.begun = true;
    if (const std::optional<QString> alarm = active_alarm())
        return fail(message::sequence_alarm(*alarm));
    const SequenceStep& step = *current();
    // For a wait the deadline is its success, for a condition the moment it times out.
    if (step.kind == StepKind::Wait)
        run_.ends_at = now() + step.duration;
    else
        run_.ends_at = now() + step.timeout;
}

bool SequenceEngine::run_step()
{
    const SequenceStep& step = *current();
    switch (step.kind) {
    case StepKind::Command:
        // A command step is run twice: the first time sends it and returns false, the second comes
        // from proceed() after the reply and ends the step.
        if (run_.command_sent)
            return true;
        if (step.laser_on && !laser_on_permitted_) { // the start refused it: never here
            fail(message::sequence_laser_not_permitted(step.text));
            return false;
        }
        run_.command_sent = true;
        run_command(step.command, step.read_back, step.set_text, false,
                    [this](const QString& failure) {
                        if (!failure.isEmpty())
                            return fail(failure);
                        proceed();
                    });
        return false;
    case StepKind::Log:
        emit logged(step.log_text);
        return true;
    case StepKind::Wait:
        return run_wait();
    case StepKind::WaitUntil:
    case StepKind::Settle:
        return run_condition();
    case StepKind::Ramp:
        return run_ramp();
    }
    return true;
}

bool SequenceEngine::run_wait()
{
    return now() >= run_.ends_at;
}

bool SequenceEngine::run_condition()
{
    const SequenceStep& step = *current();
    // The hold is tested before the deadline, so a condition met by the last reading succeeds even
    // if the time is up as well.
    if (run_.holds_since && run_.held >= step.duration)
        return true;
    if (now() >= run_.ends_at) {
        fail(message::sequence_timed_out(step_word(step)));
        return false;
    }
    // One exchange at a time: the target is asked only when the step's own query is fresh. The
    // reply to the first comes back through proceed() and leads here again for the second.
    if (!ask_stale(step.query) && !step.target_query.isEmpty())
        ask_stale(step.target_query);
    return false;
}

milliseconds SequenceEngine::next_ramp_due(const SequenceStep& ramp) const
{
    const double from = *run_.ramp_from;
    // With a step of 2 and a rate of 0.5 per second, the values are due 4 s, 8 s and so on after
    // ramp_began, so the first is not sent at once. The last step may be shorter than the others,
    // so its time comes from the whole ramp's duration. ramp_from must be set.
    const int next = run_.ramp_sent + 1;
    if (next >= ramp_steps(ramp, from))
        return ramp_duration(ramp, from);
    return milliseconds(std::llround(next * ramp.step / ramp.rate_per_s * 1000));
}

bool SequenceEngine::run_ramp()
{
    const SequenceStep& step = *current();
    const QString query = step.setting + u'?';
    // On the first run, and again after resume(), the present value is read, and the steps are
    // counted from it.
    if (!run_.ramp_from) {
        send(query, false, [this, query](const ExchangeOutcome& outcome) {
            const Reading reading = exchange_reading(query, outcome);
            take_reading(query, reading, now());
            if (reading.status != ReadingStatus::Ok)
                return fail(
                    message::sequence_step_failed(current()->text, message::sequence_no_read_back));
            run_.ramp_from = reading.value;
            run_.ramp_began = now();
            run_.ramp_sent = 0;
            run_.last_set = reading.value_text;
            proceed();
        });
        return false;
    }
    const double from = *run_.ramp_from;
    if (run_.ramp_sent >= ramp_steps(step, from))
        return true;
    if (now() < run_.ramp_began + next_ramp_due(step))
        return false;
    const int next = run_.ramp_sent + 1;
    const bool last = next == ramp_steps(step, from);
    // The finest of the three is used: a step of 0.5, a target of 25 and a last value of "20.50"
    // have 1, 0 and 2 decimals, so the next value is written "21.00".
    const int decimals = std::max({decimals_of(step.step), decimals_of(step.value),
                                   int(run_.last_set.section(u'.', 1).size())});
    const double direction = step.value >= from ? 1 : -1;
    // Computed from the start value each time, so rounding errors don't add up. Falling from 25 to
    // 20 by 2 gives 23, 21 and then the target itself, so the last step doesn't overshoot.
    const QString set =
        number_text(last ? step.value : from + direction * next * step.step, decimals);
    run_command(step.setting + u'=' + set, query, set, false, [this, set](const QString& failure) {
        if (!failure.isEmpty())
            return fail(failure);
        // Counted only once the command has succeeded. Due times stay tied to ramp_began, so after
        // a slow reply the next value goes out at once if its time has come.
        ++run_.ramp_sent;
        run_.last_set = set;
        proceed();
    });
    return false;
}

// Judges a command in stages: the exchange must succeed, the reply must not be a device error, and
// a setting confirmed by setting_taken must then read back as set_text, if a read-back is given.
// `done` gets an empty text for success, else the failure's message.
void SequenceEngine::run_command(const QString& command, const QString& read_back,
                                 const QString& set_text, bool ahead, CommandDone done)
{
    send(command, ahead,
         [this, command, read_back, set_text, ahead, done](const ExchangeOutcome& outcome) {
             const bool query = command_catalogue().queries.contains(command);
             if (outcome.status != ExchangeStatus::Ok)
                 return done(message::sequence_step_failed(command, failure_of(outcome)));
             if (query) {
                 const Reading reading = exchange_reading(command, outcome);
                 take_reading(command, reading, now());
                 if (status_ == SequenceStatus::Aborting || status_ == SequenceStatus::Aborted)
                     return;
                 return done(reading.status == ReadingStatus::DeviceError
                                 ? message::sequence_step_failed(command, reading.text)
                                 : QString());
             }
             const Reading reply = parse_reading(format_output(outcome.lines));
             if (reply.status == ReadingStatus::DeviceError)
                 return done(message::sequence_step_failed(command, reply.text));
             if (read_back.isEmpty() || !is_done(outcome))
                 return done({});
             send(read_back, ahead,
                  [this, command, read_back, set_text, done](const ExchangeOutcome& read) {
                      const Reading reading = exchange_reading(read_back, read);
                      take_reading(read_back, reading, now());
                      if (status_ == SequenceStatus::Aborted)
                          return;
                      if (reads_as_set(reading, set_text))
                          return done({});
                      done(message::sequence_step_failed(
                          command, one_line(message::read_back_differs(
                                       read_back.chopped(1), set_text, reading_shown(reading)))));
                  });
         });
}

SequenceLine::Id SequenceEngine::send(const QString& command, bool ahead, SequenceLine::Done done)
{
    const quint64 generation = generation_;
    // The callback needs the id, which is known only when exchange() has returned, so both share
    // it through a pointer. The reply must come after that return, when pending_ is set. No other
    // exchange may be open at the call, since pending_ holds just one.
    auto id = std::make_shared<SequenceLine::Id>(0);
    *id = line_.exchange(
        command, ahead,
        [this, generation, id, done = std::move(done)](const ExchangeOutcome& outcome) {
            if (generation != generation_ || pending_ != *id)
                return; // asked for before an abort: the abort has its own road
            // Freed before `done`, which may send the next command or enter proceed(), whose loop
            // needs pending_ empty.
            pending_.reset();
            done(outcome);
        });
    pending_ = *id;
    return *id;
}

bool SequenceEngine::ask_stale(const QString& query)
{
    // A reading younger than own_query_after is used as it is, whichever step asked for it.
    const auto latest = latest_.constFind(query);
    if (latest != latest_.cend() && now() - latest->time < own_query_after)
        return false;
    send(query, false, [this, query](const ExchangeOutcome& outcome) {
        take_reading(query, exchange_reading(query, outcome), now());
        proceed();
    });
    return true;
}

void SequenceEngine::take_reading(const QString& query, const Reading& reading, milliseconds time)
{
    // Stored in every state, but alarms are checked only while running or paused, and conditions
    // only while running.
    latest_.insert(query, {reading, time});
    if (status_ != SequenceStatus::Running && status_ != SequenceStatus::Paused)
        return;
    if (alarm_) {
        if (const std::optional<QString> alarm = alarm_(query, reading, time))
            return fail(message::sequence_alarm(*alarm));
    }
    if (status_ == SequenceStatus::Running && run_.begun)
        check_condition(query);
    emit changed();
}

void SequenceEngine::check_condition(const QString& query)
{
    const SequenceStep* step = current();
    if (!step || (step->kind != StepKind::WaitUntil && step->kind != StepKind::Settle) ||
        (query != step->query && query != step->target_query))
        return;
    const Timed* actual = latest_.contains(step->query) ? &latest_[step->query] : nullptr;
    bool holds = actual && actual->reading.status == ReadingStatus::Ok;
    milliseconds time = actual ? actual->time : 0ms;
    if (holds && step->kind == StepKind::WaitUntil) {
        holds =
            step->above ? actual->reading.value > step->value : actual->reading.value < step->value;
    } else if (holds) {
        double target = step->value;
        if (!step->target_query.isEmpty()) {
            const auto found = latest_.constFind(step->target_query);
            holds = found != latest_.cend() && found->reading.status == ReadingStatus::Ok;
            target = holds ? found->reading.value : 0;
            // The pair counts from its later reading: an actual value from 100 s and a target from
            // 103 s hold from 103 s.
            time = holds ? std::max(time, found->time) : time;
        }
        // The margin covers binary rounding: 25.3 minus 25.0 comes out slightly above 0.3 and must
        // still pass a tolerance of 0.3.
        holds = holds && std::abs(actual->reading.value - target) <= step->tolerance + 1e-9;
    }
    if (!holds) {
        run_.holds_since.reset();
        run_.held = 0ms;
        return;
    }
    if (!run_.holds_since)
        run_.holds_since = time;
    // Measured between readings, not by the clock: for a duration of 10 s, readings that hold at
    // 100, 105 and 110 s give 0, 5 and 10 s, and the last one ends the step. A duration of zero is
    // met by the first.
    run_.held = time - *run_.holds_since;
    if (run_.held >= step->duration && !pending_)
        proceed();
}

std::optional<QString> SequenceEngine::active_alarm() const
{
    if (!alarm_)
        return std::nullopt;
    // The latest reading of each query goes to the check again with its original time, so an alarm
    // already known is caught before the start and between steps without asking the device.
    for (auto latest = latest_.cbegin(); latest != latest_.cend(); ++latest)
        if (std::optional<QString> alarm = alarm_(latest.key(), latest->reading, latest->time))
            return alarm;
    return std::nullopt;
}

void SequenceEngine::schedule(milliseconds delay)
{
    clock_.call_after(delay, [this] {
        if (status_ == SequenceStatus::Running)
            proceed();
    });
}

void SequenceEngine::fail(const QString& reason)
{
    // The first failure wins: while an abort is under way or after the end, later ones are
    // ignored, so the line and cause noted below stay.
    if (status_ != SequenceStatus::Running && status_ != SequenceStatus::Paused)
        return;
    status_ = SequenceStatus::Aborting;
    abort_line_ = current_line();
    abort_cause_ = reason;
    abort_began_ = now();
    clock_.cancel();
    if (pending_)
        line_.cancel(*pending_);
    pending_.reset();
    // From here, a reply to anything sent earlier is dropped in send(). This must come before
    // switch_laser_off(), whose commands carry the new number.
    ++generation_;
    emit changed();
    switch_laser_off();
}

void SequenceEngine::switch_laser_off()
{
    // The reply to the switching is ignored, as the reading that follows decides.
    send(laser_setting + QStringLiteral("=0"), true, [this](const ExchangeOutcome&) {
        send(laser_query, true, [this](const ExchangeOutcome& outcome) {
            const Reading reading = exchange_reading(laser_query, outcome);
            latest_.insert(laser_query, {reading, now()});
            // Only an Ok reading of zero leads to the on-abort steps. Another answer ends the
            // abort unconfirmed at once; without an answer, the switching is tried again.
            if (reading.status == ReadingStatus::Ok && reading.value == 0)
                return run_on_abort(0);
            const bool answered = reading.status == ReadingStatus::Ok ||
                                  reading.status == ReadingStatus::DeviceError ||
                                  reading.status == ReadingStatus::Unparsed;
            if (answered)
                return end_abort(false, message::sequence_laser_reads(reading_shown(reading)));
            last_laser_failure_ = failure_of(outcome);
            // Counted from the start of the abort and tested after a failed try, so the last try
            // can end after the limit.
            if (now() - abort_began_ >= laser_off_tries_for)
                return end_abort(false, message::sequence_laser_unanswered(last_laser_failure_));
            clock_.call_after(retry_every, [this] { switch_laser_off(); });
        });
    });
}

void SequenceEngine::run_on_abort(qsizetype index)
{
    if (index >= sequence_.on_abort.size())
        return end_abort(true, {});
    const SequenceStep& step = sequence_.on_abort[index];
    run_command(step.command, step.read_back, step.set_text, false,
                [this, index](const QString& failure) {
                    // A failed step is noted for the outcome, and the next one still runs.
                    if (!failure.isEmpty())
                        on_abort_failures_.append(failure);
                    run_on_abort(index + 1);
                });
}

void SequenceEngine::end_abort(bool confirmed, const QString& reason)
{
    // Status, time and outcome are set before the signals, so a listener that calls state() sees
    // the final one. Failures from the on-abort list occur only with a confirmed end, since the
    // list runs only then.
    status_ = SequenceStatus::Aborted;
    ended_at_ = now();
    outcome_ = confirmed ? message::sequence_aborted_confirmed(abort_line_, abort_cause_)
                         : message::sequence_aborted_unconfirmed(abort_line_, reason);
    for (const QString& failure : on_abort_failures_)
        outcome_ += message::sequence_on_abort_failed(failure);
    emit changed();
    emit ended(outcome_);
}

StepEstimate SequenceEngine::current_remaining() const
{
    const SequenceStep* step = current();
    if (!step || !run_.begun)
        return {};
    // While paused, ends_at is out of date; resume() sets it anew from left.
    const milliseconds left = status_ == SequenceStatus::Paused ? run_.left : run_.ends_at - now();
    switch (step->kind) {
    case StepKind::Wait:
        return {std::max(left, 0ms), false};
    case StepKind::WaitUntil:
    case StepKind::Settle:
        // The hold still missing, not the time to the deadline: 30 s wanted and 12 s held leaves
        // 18 s.
        return {std::max(step->duration - run_.held, 0ms), true};
    case StepKind::Ramp:
        if (run_.ramp_from)
            return {std::max(run_.ramp_began + ramp_duration(*step, *run_.ramp_from) - now(), 0ms),
                    false};
        // Until the start value is read, the ramp's length is not known, so the estimate made at
        // the start is given.
        return estimate_.steps.value(index_);
    case StepKind::Command:
    case StepKind::Log:
        break;
    }
    return {};
}

QString SequenceEngine::live_text() const
{
    const SequenceStep* step = current();
    // Tested first, since current() still points at the step that failed.
    if (status_ == SequenceStatus::Aborting)
        return message::sequence_switching_off;
    if (!step || !run_.begun ||
        (status_ != SequenceStatus::Running && status_ != SequenceStatus::Paused))
        return {};
    if (status_ == SequenceStatus::Paused)
        return step->text + QStringLiteral(": ") + message::sequence_paused;
    const auto actual = latest_.constFind(step->query);
    const bool read = actual != latest_.cend() && actual->reading.status == ReadingStatus::Ok;
    switch (step->kind) {
    case StepKind::Wait:
        return message::sequence_wait_state(step->text, whole_seconds(run_.ends_at - now()));
    case StepKind::WaitUntil:
        return message::sequence_wait_until_state(
            step->text, read ? reading_shown(actual->reading) : message::sequence_no_reading,
            whole_seconds(run_.held), whole_seconds(step->duration));
    case StepKind::Settle: {
        double target = step->value;
        bool known = read;
        if (!step->target_query.isEmpty()) {
            const auto found = latest_.constFind(step->target_query);
            // The distance needs both readings to be good; otherwise the text says that there is
            // no reading.
            known = known && found != latest_.cend() && found->reading.status == ReadingStatus::Ok;
            target = known ? found->reading.value : 0;
        }
        QString delta = message::sequence_no_reading;
        if (known) {
            delta = number_text(std::abs(actual->reading.value - target), 2);
            if (!actual->reading.unit.isEmpty())
                delta += u' ' + actual->reading.unit;
        }
        return message::sequence_settle_state(step->text, delta, whole_seconds(run_.held),
                                              whole_seconds(step->duration));
    }
    case StepKind::Ramp:
        // At first this is the value read at the ramp's start, then the last one set.
        return run_.last_set.isEmpty() ? step->text
                                       : message::sequence_ramp_state(step->text, run_.last_set);
    case StepKind::Command:
    case StepKind::Log:
        break;
    }
    return step->text;
}

SequenceState SequenceEngine::state() const
{
    SequenceState state;
    state.status = status_;
    const bool ended = status_ == SequenceStatus::Finished || status_ == SequenceStatus::Aborted;
    const bool aborting = status_ == SequenceStatus::Aborting || status_ == SequenceStatus::Aborted;
    state.line = aborting ? abort_line_ : current_line();
    if (const SequenceStep* step = current())
        state.step = step->text;
    state.live = live_text();
    // Pauses count as elapsed, since started_at_ is set once in start(). After the end, the figure
    // stands still.
    if (status_ != SequenceStatus::Ready)
        state.elapsed = (ended ? ended_at_ : now()) - started_at_;
    if (!ended) {
        state.remaining = current_remaining();
        for (qsizetype i = index_ + 1; i < estimate_.steps.size(); ++i)
            state.remaining += estimate_.steps[i];
    }
    state.outcome = outcome_;
    return state;
}
