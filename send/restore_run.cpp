/*
 * Puts a snapshot's settings back as a chain of exchanges, each started from the callback of the
 * one before. start() leads through check_serials() and read_settings() to next_step(), and
 * step_done() leads from one step to the next. The position lives in the index arguments and in
 * next_step_, since no loop spans the callbacks. The callbacks capture this, so the object must
 * outlive the exchanges it starts. The first failed step's status is kept and becomes the exit
 * status.
 */
#include "send/restore_run.h"

#include "base/messages.h"
#include "send/exchange_report.h"
#include "send/exit_status.h"
#include "serial_link/exchange_reading.h"
#include "serial_link/reply_text.h"

namespace {

const QString laser_snapshot_on =
    QStringLiteral("(the snapshot had the laser on); pass --laser-on to switch it on");

} // namespace

RestoreRun::RestoreRun(const SendOptions& options, Exchange exchange, std::function<void(int)> done)
    : options_(options)
    , exchange_(std::move(exchange))
    , done_(std::move(done))
{
}

void RestoreRun::start()
{
    const SnapshotFile file = read_snapshot(options_.restore);
    if (!file.queries) {
        write_error(QStringLiteral("tavro-send: ") + file.error);
        return done_(exit_code::usage);
    }
    snapshot_ = *file.queries;
    check_serials(0);
}

// An index equal to the count ends the walk, so an empty list goes straight on to the settings. A
// failed exchange ends the run even with --force, which excuses a different number but not a
// failed query.
void RestoreRun::check_serials(qsizetype index)
{
    const QStringList serials = serial_queries();
    if (index == serials.size())
        return read_settings(0);
    const QString query = serials.at(index);
    exchange_(query, [this, index, query](const ExchangeOutcome& outcome) {
        const int status = exit_status(outcome);
        if (status != exit_code::ok) {
            write_error(script_message(outcome));
            return done_(status);
        }
        const Reading controller = exchange_reading(query, outcome);
        const Reading* kept = find_query(snapshot_, query);
        // A query the snapshot does not hold leaves kept null, which counts as a difference.
        if (!(kept && same_reading(*kept, controller))) {
            write_error(message::serial_differs(query, reading_shown(kept),
                                                reading_shown(&controller), options_.force));
            if (!options_.force)
                return done_(exit_code::refused);
        }
        check_serials(index + 1);
    });
}

// Every setting is read before any is sent: the plan orders them by what the controller holds.
void RestoreRun::read_settings(qsizetype index)
{
    const QStringList names = restored_settings();
    if (index == names.size()) {
        // Only successful outcomes become readings. A setting whose query failed is absent from
        // what the plan is given, while read_ keeps its outcome for the message of the Unread
        // step.
        QHash<QString, Reading> readings;
        for (auto read = read_.cbegin(); read != read_.cend(); ++read)
            if (exit_status(read.value()) == exit_code::ok)
                readings.insert(read.key(), exchange_reading(read.key() + u'?', read.value()));
        // The plan is filled once and not changed afterwards, so the references next_step() takes
        // into it stay valid.
        plan_ = restore_plan(snapshot_, readings, options_.laser_on);
        return next_step();
    }
    const QString name = names.at(index);
    exchange_(name + u'?', [this, index, name](const ExchangeOutcome& outcome) {
        read_.insert(name, outcome);
        read_settings(index + 1);
    });
}

// The counter moves on before the step is carried out, so step_done() finds the current step at
// next_step_ - 1: index 0 while next_step_ is 1.
void RestoreRun::next_step()
{
    // A failure outranks a dry run's pending changes: would_change_ gives exit_code::differ only
    // while first_failure_ is still 0.
    if (next_step_ == plan_.size())
        return done_(first_failure_ != 0 ? first_failure_
                     : would_change_     ? exit_code::differ
                                         : exit_code::ok);
    const RestoreStep& step = plan_.at(next_step_++);
    const QString now = reading_shown(&step.now);
    const QString command = step.name + u'=' + value_text(step.wanted);
    switch (step.action) {
    case RestoreAction::Keep:
        return step_done(step.name, QStringLiteral("unchanged (%1)").arg(now), exit_code::ok);
    case RestoreAction::NoValue:
        return step_done(
            step.name, QStringLiteral("failed: the snapshot holds no value for %1?").arg(step.name),
            exit_code::differ);
    case RestoreAction::Unread: {
        const ExchangeOutcome& outcome = read_.value(step.name);
        return step_done(step.name, QStringLiteral("failed: ") + one_line(script_message(outcome)),
                         exit_status(outcome));
    }
    // Counts as success, in a dry run too: would_change_ is not set for it.
    case RestoreAction::LaserLeftOff:
        return step_done(
            step.name,
            (options_.dry_run ? QStringLiteral("laser left off ") : QStringLiteral("left off ")) +
                laser_snapshot_on,
            exit_code::ok);
    case RestoreAction::SwitchLaserOn:
        // Relies on the laser step coming after the settings in the plan, since failed_ holds only
        // steps already taken. One failed setting is enough, and this step then counts as a
        // failure itself.
        if (!failed_.isEmpty())
            return step_done(step.name,
                             QStringLiteral("left off: %1 failed, so the laser is not switched on")
                                 .arg(failed_.join(QStringLiteral(", "))),
                             exit_code::differ);
        if (options_.dry_run)
            return would_send(step.name,
                              QStringLiteral("WOULD SWITCH THE LASER ON: would send %1 (now %2) "
                                             "once every other setting is set and read back")
                                  .arg(command, now));
        return set(step);
    case RestoreAction::SwitchLaserOff:
    case RestoreAction::Set:
        if (options_.dry_run)
            return would_send(step.name,
                              QStringLiteral("would send %1 (now %2)").arg(command, now));
        return set(step);
    }
}

// Sends the setting, then queries it. Success needs both the answer "done" and a matching value
// read back. Each way out goes through step_done() once, which is what moves the plan on.
void RestoreRun::set(const RestoreStep& step)
{
    // Copies for the callbacks, which may run after this call has returned.
    const QString name = step.name;
    const Reading wanted = step.wanted;
    const QString command = name + u'=' + value_text(wanted);
    exchange_(command, [this, name, wanted, command](const ExchangeOutcome& answer) {
        const int status = exit_status(answer);
        const ReplyLines reply = reply_lines(answer.lines);
        // An exchange can succeed and still bring another answer. Two lines "busy" and "done" are
        // not the single line expected: they are shown as 'busy done' and, as the status itself is
        // ok, exit_code::differ is reported.
        if (status != exit_code::ok || reply.lines != QStringList{QStringLiteral("done")}) {
            const QString why =
                status != exit_code::ok
                    ? one_line(script_message(answer))
                    : QStringLiteral("the controller answered '%1'").arg(reply.lines.join(u' '));
            return step_done(name, QStringLiteral("failed: %1: %2").arg(command, why),
                             status != exit_code::ok ? status : exit_code::differ);
        }
        exchange_(name + u'?', [this, name, wanted, command](const ExchangeOutcome& after) {
            const Reading read = exchange_reading(name + u'?', after);
            if (exit_status(after) != exit_code::ok)
                return step_done(name,
                                 QStringLiteral("failed: %1 read back: %2")
                                     .arg(command, one_line(script_message(after))),
                                 exit_status(after));
            if (!same_reading(read, wanted))
                return step_done(name,
                                 QStringLiteral("failed: ") +
                                     one_line(message::read_back_differs(name, value_text(wanted),
                                                                         reading_shown(&read))),
                                 exit_code::differ);
            step_done(name,
                      QStringLiteral("set to %1 and read back (%2)")
                          .arg(value_text(wanted), reading_shown(&read)),
                      exit_code::ok);
        });
    });
}

void RestoreRun::step_done(const QString& name, const QString& what, int status)
{
    if (status != exit_code::ok) {
        failed_.append(name);
        if (first_failure_ == 0)
            first_failure_ = status;
    }
    if (!write_output(name + QStringLiteral(": ") + what + u'\n'))
        return done_(broken_output_status());
    if (status != exit_code::ok &&
        plan_.at(next_step_ - 1).action == RestoreAction::SwitchLaserOff) {
        // The laser may still be on: nothing else changes under it.
        if (!write_output(QStringLiteral("restore stopped: the laser could not be switched off, "
                                         "so no other setting is sent\n")))
            return done_(broken_output_status());
        return done_(first_failure_);
    }
    next_step();
}

// Reports with an ok status, so failed_ stays empty and the rest of the plan is shown too; the
// pending change tells only in the final status.
void RestoreRun::would_send(const QString& name, const QString& what)
{
    would_change_ = true;
    step_done(name, what, exit_code::ok);
}
