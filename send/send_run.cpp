#include "send/send_run.h"

#include "base/messages.h"
#include "base/termination_signals.h"
#include "commands/input_check.h"
#include "send/exit_status.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <io.h>
#endif

namespace {

qsizetype read_input_bytes(char* buffer, unsigned size)
{
#ifdef Q_OS_UNIX
    return ::read(STDIN_FILENO, buffer, size);
#else
    return ::_read(0, buffer, size);
#endif
}

} // namespace

SendRun::SendRun(SerialLine& line, const SendOptions& options)
    : line_(line)
    , options_(options)
    , report_(options.json)
    , commands_(options.commands)
{
    settings_.port = options.port;
    settings_.debug = options.debug;
    settings_.silence = options.silence;
    settings_.wait = options.wait;
    connect(&line_, &SerialLine::port_list_done, this, &SendRun::take_port_list);
    connect(&line_, &SerialLine::exchange_done, this, &SendRun::take_outcome);
#ifdef Q_OS_UNIX
    // Standard input is read when it has something, so that a signal is served meanwhile.
    input_notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    input_notifier_->setEnabled(false);
    connect(input_notifier_, &QSocketNotifier::activated, this, &SendRun::read_input);
#endif
}

SendRun::~SendRun() = default;

void SendRun::start()
{
    QTimer::singleShot(0, this, [this] {
        if (options_.list_ports || options_.port.isEmpty())
            line_.request_port_list();
        else
            next_command();
    });
}

void SendRun::stop(int signal_number)
{
    if (!stop_signal_)
        stop_signal_ = signal_number;
    if (pending_)
        line_.cancel(*pending_); // its outcome ends the run
    else
        finish(TerminationSignals::exit_status(*stop_signal_));
}

void SendRun::take_port_list(SerialLine::RequestId, const PortListing& listing)
{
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
    settings_.port = listing.ports.constFirst();
    next_command();
}

void SendRun::next_command()
{
    while (!finished_) {
        if (stop_signal_)
            return finish(TerminationSignals::exit_status(*stop_signal_));
        const std::optional<QString> command = commands_.next();
        if (!command) {
            if (commands_.ended())
                return finish(first_failure_);
            if (input_notifier_) {
                input_notifier_->setEnabled(true); // read_input goes on once there is more
                return;
            }
            take_input(); // no notifier on standard input here: read it as it comes
            continue;
        }
        const InputCheck check = check_input(*command, settings_.debug);
        if (check.accepted()) {
            ExchangeRequest request;
            request.command = check.to_send;
            request.settings = settings_;
            request.requester = Requester::Script;
            pending_command_ = *command;
            pending_ = line_.request_exchange(std::move(request));
            return;
        }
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

void SendRun::take_outcome(SerialLine::RequestId id, const ExchangeOutcome& outcome)
{
    if (!pending_ || *pending_ != id)
        return;
    pending_.reset();
    if (!report_.record(settings_.port, pending_command_, outcome))
        return finish(broken_output_status());
    if (stop_signal_)
        return finish(TerminationSignals::exit_status(*stop_signal_));
    const int status = exit_status(outcome.status);
    if (status != exit_code::ok && first_failure_ == 0)
        first_failure_ = status;
    if (status != exit_code::ok && !options_.keep_going)
        return finish(first_failure_);
    next_command();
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
    if (count > 0)
        commands_.add_input(QByteArray(buffer, count));
    else if (count == 0 || errno != EINTR)
        commands_.end_input(); // its end, or a failure that more reading would repeat
}

void SendRun::finish(int status)
{
    if (finished_)
        return;
    finished_ = true;
    QCoreApplication::exit(status);
}
