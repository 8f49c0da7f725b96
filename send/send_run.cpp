/*
 * Carries out one run on the serial line from the Qt event loop: lists the ports, takes a
 * snapshot, restores one or sends commands. exchange() stores what is to follow in then_,
 * send_pending() hands the request to the line, and take_outcome() either tries a busy port again
 * or calls the stored function, which usually starts the next exchange. One exchange is out at a
 * time, and pending_ is set while it is, which tells stop() whether to cancel it or to end at
 * once. The paths all end in finish(), whose first status counts.
 */
#include "send/send_run.h"

#include "alarms/alarm_text.h"
#include "base/messages.h"
#include "base/termination_signals.h"
#include "commands/command_list.h"
#include "commands/input_check.h"
#include "polling/poll_schedule.h"
#include "polling/poll_timing.h"
#include "send/exit_status.h"
#include "send/restore.h"
#include "send/restore_run.h"
#include "send/snapshot.h"
#include "serial_link/exchange_reading.h"
#include "serial_link/reply_text.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <io.h>
#endif

namespace {

// Gives what the system call gives: the number of bytes, which may be fewer than asked for, 0 at
// the end of the input, or -1 with errno set.
qsizetype read_input_bytes(char* buffer, unsigned size)
{
#ifdef Q_OS_UNIX
    return ::read(STDIN_FILENO, buffer, size);
#else
    return ::_read(0, buffer, size);
#endif
}

} // namespace

SendRun::SendRun(SerialLine& line, const SendOptions& options, std::optional<AlarmSettings> limits)
    : line_(line)
    , options_(options)
    , report_(options.json)
    , commands_(options.commands)
{
    // Without limits no watch is made, and check_limits() then returns no severity.
    if (limits) {
        alarm_watch_.emplace();
        alarm_watch_->set_settings(*limits);
    }
    settings_.port = options.port;
    settings_.silence = options.silence;
    settings_.wait = options.wait;
    // The wait between rounds is a timer, so that a stop signal is served meanwhile.
    round_timer_ = new QTimer(this);
    // Fires once; end_round() starts it anew with the time left to the next round.
    round_timer_->setSingleShot(true);
    round_timer_->setTimerType(Qt::PreciseTimer);
    connect(round_timer_, &QTimer::timeout, this, &SendRun::next_command);
#ifdef Q_OS_UNIX
    // Standard input is read when it has something, so that a signal is served meanwhile.
    input_notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    // Enabled only while next_command() lacks input. Left on, it would fire again and again for as
    // long as unread bytes are waiting.
    input_notifier_->setEnabled(false);
    connect(input_notifier_, &QSocketNotifier::activated, this, &SendRun::read_input);
#endif
}

SendRun::~SendRun() = default;

void SendRun::start()
{
    // Put off to the event loop, because QCoreApplication::exit() has no effect before the loop
    // runs: a run that ended right here would not end the program.
    QTimer::singleShot(0, this, [this] {
        if (options_.list_ports || options_.port.isEmpty())
            line_.request_port_list(
                this, [this](const PortListing& listing) { take_port_list(listing); });
        else
            start_on_port();
    });
}

// The first signal decides the exit status; later ones do not replace it. While the run waits for
// a round, for input or for a busy port nothing is pending, so it ends right here.
void SendRun::stop(int signal_number)
{
    if (!stop_signal_)
        stop_signal_ = signal_number;
    if (pending_)
        line_.cancel(*pending_); // its outcome ends the run
    else
        finish(TerminationSignals::exit_status(*stop_signal_));
}

void SendRun::take_port_list(const PortListing& listing)
{
    // The signal may have come while the ports were being listed. stop() has then finished
    // already, so the call does nothing more, and the return keeps the port from being used.
    if (stop_signal_)
        return finish(TerminationSignals::exit_status(*stop_signal_));
    if (!listing.failure.isEmpty()) {
        write_error(listing.failure);
        return finish(exit_code::port);
    }
    if (options_.list_ports) {
        for (const QString& port : listing.ports) {
            if (!write_output(port + u'\n'))
                return finish(broken_output_status());
        }
        return finish(exit_code::ok);
    }
    if (listing.ports.isEmpty()) {
        write_error(message::error_5);
        return finish(exit_code::port);
    }
    // Reached only when no port was named, as --list-ports has returned above.
    settings_.port = listing.ports.constFirst();
    start_on_port();
}

void SendRun::start_on_port()
{
    started_at_ = QDateTime::currentDateTimeUtc();
    if (options_.snapshot) {
        queries_ = catalogue_.queries;
        return next_snapshot_query();
    }
    if (!options_.restore.isEmpty()) {
        // The restore's exchanges end the run at once on a stop signal, as every other's. They
        // come back to back until the run ends, and the port stays open between them.
        restore_ = std::make_unique<RestoreRun>(
            options_,
            [this](const QString& command, RestoreRun::Then then) {
                exchange(
                    command,
                    [this, then](const ExchangeOutcome& outcome) {
                        if (!stopping())
                            then(outcome);
                    },
                    ChosenBy::Program, true);
            },
            [this](int status) { finish(status); });
        return restore_->start();
    }
    // The zero point of the rounds: slot n is due n times --every after this moment.
    // check_limits() takes its times from the same clock.
    since_first_round_.start();
    next_command();
}

// There is room for one request and one continuation, so a new exchange may start only once the
// last outcome has been handed over. first_try_ is set here and not in send_pending(), so that the
// repeated tries share one busy wait.
void SendRun::exchange(const QString& command, Then then, ChosenBy chosen_by, bool another_follows)
{
    then_ = std::move(then);
    first_try_ = QDateTime::currentDateTimeUtc();
    ExchangeRequest request;
    request.command = command;
    request.settings = settings_;
    request.requester = Requester::Script;
    request.another_follows = another_follows;
    // What the program asks by itself is read by the one-line rule where the catalogue allows it,
    // whatever the timing option. The user's commands change only under Poll and only when the
    // catalogue has them; the rest keep --wait and --timeout.
    if (chosen_by == ChosenBy::Program) {
        if (catalogue_.answers_in_one_line(command))
            request.settings.one_line = options_.one_line;
    } else if (options_.timing == CommandTiming::Poll && catalogue_.queries.contains(command)) {
        read_as_poll(request.settings, command, options_.one_line);
    }
    // Kept so that take_outcome() can send the same request again.
    pending_request_ = request;
    send_pending();
}

void SendRun::send_pending()
{
    pending_ = line_.request_exchange(
        pending_request_, this, [this](const ExchangeOutcome& outcome) { take_outcome(outcome); });
}

// Ends the run itself when a signal has come, so a caller that gets true has only to return.
bool SendRun::stopping()
{
    if (stop_signal_)
        finish(TerminationSignals::exit_status(*stop_signal_));
    return stop_signal_.has_value();
}

void SendRun::note_failure(int status)
{
    if (status != exit_code::ok && first_failure_ == 0)
        first_failure_ = status;
}

std::optional<Severity> SendRun::check_limits(const QString& query, const ExchangeOutcome& outcome)
{
    if (!alarm_watch_)
        return std::nullopt;
    // A round's delays and settle times go by the run's monotonic clock.
    const qint64 time_ms = since_first_round_.elapsed();
    const AlarmWatch::Taken taken = alarm_watch_->take(
        time_ms, query, exchange_reading(query, outcome), time_ms, QDateTime::currentDateTime());
    for (const AlarmNews& news : taken.news) {
        if (news.change == AlarmChange::Raised) {
            // Not reset when the alarm clears, so one that came and went still decides the exit
            // status.
            alarm_raised_ = true;
            write_error(QStringLiteral("tavro-send: ") +
                        alarm_raised_text(news.source, news.condition));
        } else if (news.change == AlarmChange::Cleared) {
            write_error(QStringLiteral("tavro-send: ") + alarm_cleared_text(news.source));
        }
    }
    return taken.severity;
}

// A failure outranks an alarm: with both, the run ends with the failure's status.
int SendRun::run_status() const
{
    if (first_failure_ != exit_code::ok)
        return first_failure_;
    return alarm_raised_ ? exit_code::alarm : exit_code::ok;
}

// Runs until an exchange is started, input has to be waited for, or the run ends. The loop turns
// again only after a refused command with --keep-going and after a read without a notifier.
void SendRun::next_command()
{
    while (!finished_) {
        if (stop_signal_)
            return finish(TerminationSignals::exit_status(*stop_signal_));
        const std::optional<QString> command = commands_.next();
        if (!command) {
            if (commands_.ended())
                return end_round();
            if (input_notifier_) {
                input_notifier_->setEnabled(true); // read_input goes on once there is more
                return;
            }
            take_input(); // no notifier on standard input here: read it as it comes
            continue;
        }
        const InputCheck check = check_input(*command, options_.debug);
        if (check.accepted()) {
            // Leaves the loop; after_command() comes back here once the outcome is in. The command
            // goes out as to_send, while the report shows it as typed.
            return exchange(check.to_send, [this, typed = *command,
                                            sent = check.to_send](const ExchangeOutcome& outcome) {
                take_command_outcome(typed, sent, outcome);
            });
        }
        // No exchange takes place for a refused command, so an outcome is made up for it and it
        // still gets its record.
        ExchangeOutcome refused;
        refused.status = ExchangeStatus::Refused;
        refused.failures.append(check.refusal);
        refused.written_at = QDateTime::currentDateTimeUtc();
        if (!report_.record(settings_.port, *command, refused))
            return finish(broken_output_status());
        if (first_failure_ == 0)
            first_failure_ = exit_code::refused;
        if (!options_.keep_going)
            return finish(first_failure_);
    }
}

void SendRun::take_outcome(const ExchangeOutcome& outcome)
{
    // Cleared before anything else, so that stop() does not try to cancel a request that has
    // ended.
    pending_.reset();
    // The window or another script holds the port for its exchange: it is free again soon.
    const bool busy = outcome.status == ExchangeStatus::Busy;
    // With a busy wait of 3 s and 2.95 s gone, one more try follows 100 ms later. If the port is
    // still busy then, at about 3.05 s, the outcome is handed on as it is.
    const double waited_s = first_try_.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
    if (busy && !stop_signal_ && waited_s < options_.busy_wait.count()) {
        // Nothing is pending meanwhile, so a stop signal ends the run at once.
        QTimer::singleShot(100, this, [this] {
            if (!finished_ && !stopping())
                send_pending();
        });
        return;
    }
    // Moved out before the call, because the function may start the next exchange and so assign
    // then_ while it is still running.
    const Then then = std::move(then_);
    then(outcome);
}

void SendRun::take_command_outcome(const QString& command, const QString& sent,
                                   const ExchangeOutcome& outcome)
{
    // A query of the catalogue answers with its own name: another label is a reply that was
    // meant for someone else.
    const bool query = catalogue_.queries.contains(sent);
    const std::optional<ReplyFault> fault = query ? other_query_fault(sent, outcome) : std::nullopt;
    const Reading reading = query ? exchange_reading(sent, outcome) : Reading{};
    const std::optional<Severity> severity = check_limits(sent, outcome);
    // Recorded before the stop check, so that an exchange cut short by a signal is still reported.
    if (!report_.record(settings_.port, command, outcome, RecordKind::Command, fault, severity,
                        reading))
        return finish(broken_output_status());
    if (stopping())
        return;
    const int status = fault ? exit_code::differ : exit_status(outcome);
    const QString name = setting_name(command);
    // A command without a setting name, one that failed, or one answered with anything but the
    // single line "done" is not read back.
    if (options_.verify && status == exit_code::ok && !name.isEmpty() &&
        reply_lines(outcome.lines).lines == QStringList{QStringLiteral("done")}) {
        return exchange(
            name + u'?',
            [this, command](const ExchangeOutcome& read_back) {
                take_read_back(command, read_back);
            },
            ChosenBy::Program);
    }
    after_command(status);
}

void SendRun::take_read_back(const QString& command, const ExchangeOutcome& outcome)
{
    const QString name = setting_name(command);
    // Takes all that follows the first equals sign: "name = 5" gives " 5", trimmed to "5".
    const QString set = command.section(u'=', 1).trimmed();
    const Reading reading = exchange_reading(name + u'?', outcome);
    std::optional<ReplyFault> fault = other_query_fault(name + u'?', outcome);
    // Values are compared only after a successful exchange under the right name, so a silent
    // controller keeps its own status and is not told as a differing value.
    if (!fault && outcome.status == ExchangeStatus::Ok && !reads_as_set(reading, set))
        fault = ReplyFault{ReadingStatus::DeviceError,
                           message::read_back_differs(name, set, reading_shown(&reading))};
    const std::optional<Severity> severity = check_limits(name + u'?', outcome);
    if (!report_.record(settings_.port, name + u'?', outcome, RecordKind::ReadBack, fault, severity,
                        reading))
        return finish(broken_output_status());
    if (stopping())
        return;
    after_command(fault ? exit_code::differ : exit_status(outcome));
}

void SendRun::after_command(int status)
{
    note_failure(status);
    if (status != exit_code::ok && !options_.keep_going)
        return finish(first_failure_);
    next_command();
}

void SendRun::end_round()
{
    ++rounds_done_;
    // Commands from standard input make a single round. Without a limit, rounds holds no value and
    // equals no count, so the rounds go on until a stop signal or a failure.
    if (options_.commands.isEmpty() || rounds_done_ == options_.rounds)
        return finish(run_status());
    commands_ = CommandSource(options_.commands);
    // Back to back, the next round still starts from the event loop: no call nests in the last.
    if (options_.every == std::chrono::milliseconds::zero())
        return round_timer_->start(0);
    const std::chrono::milliseconds since_first(since_first_round_.elapsed());
    // Say --every is 5 s, the round in slot 0 took 12 s and the next slot is 3. As 3 is more than
    // 0 + 1, starts were missed, which is told once in a run, and the timer is set to 15 - 12 = 3
    // s.
    const qint64 next_slot = next_poll_slot(round_slot_, since_first, options_.every);
    if (next_slot > round_slot_ + 1 && !overrun_told_) {
        overrun_told_ = true;
        write_error(
            QStringLiteral("tavro-send: ") +
            message::rounds_overrun(seconds_text(since_first - round_slot_ * options_.every, 1),
                                    seconds_text(options_.every),
                                    seconds_text((next_slot - round_slot_) * options_.every)));
    }
    round_slot_ = next_slot;
    round_timer_->start(round_slot_ * options_.every - since_first);
}

// A failed query is entered too and does not stop the others. The document is written after the
// last one, so a stop signal before that leaves no output.
void SendRun::next_snapshot_query()
{
    if (stopping())
        return;
    if (next_query_ == queries_.size()) {
        const QJsonObject document = snapshot_document(started_at_, settings_.port, entries_);
        if (!write_output(QString::fromUtf8(QJsonDocument(document).toJson())))
            return finish(broken_output_status());
        return finish(first_failure_);
    }
    // The index has moved on by the time another_follows is worked out: of three queries, the last
    // gives 3 < 3, false.
    const QString query = queries_.at(next_query_++);
    exchange(
        query,
        [this, query](const ExchangeOutcome& outcome) {
            entries_.append(snapshot_entry(query, outcome));
            note_failure(exit_status(outcome));
            next_snapshot_query();
        },
        ChosenBy::Program, next_query_ < queries_.size());
}

void SendRun::read_input()
{
    input_notifier_->setEnabled(false);
    take_input();
    next_command();
}

void SendRun::take_input()
{
    char buffer[4096];
    const qsizetype count = read_input_bytes(buffer, sizeof buffer);
    // EINTR means that a signal came before any byte was read. Nothing is added or ended then, and
    // next_command() comes to read again.
    if (count > 0)
        commands_.add_input(QByteArray(buffer, count));
    else if (count == 0 || errno != EINTR)
        commands_.end_input(); // its end, or a failure that more reading would repeat
}

// Can be reached twice, as when a callback arrives after stop() has ended the run. exit() only
// asks the event loop to end, so callers must return by themselves.
void SendRun::finish(int status)
{
    if (finished_)
        return;
    finished_ = true;
    QCoreApplication::exit(status);
}
