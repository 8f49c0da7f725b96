/*
 * Carries one command over a serial port and sums up what came of it as an ExchangeOutcome.
 * exchange() opens the port, runs exchange_on_port() and closes the port again; a caller that
 * already holds an open port can use exchange_on_port() by itself. On the port, old data is
 * discarded, the command written and the reply read until silence, a limit, a stop or a failure
 * ends it. Errors caught on the way end up as a status with a failure or notice, so callers look
 * at the outcome instead of catching them.
 */
#include "serial_link/exchange.h"

#include "base/messages.h"
#include "base/trace.h"
#include "serial_link/link_settings.h"
#include "serial_link/link_text.h"
#include "serial_link/reading.h"
#include "serial_link/reply.h"
#include "serial_link/reply_text.h"

#include <memory>
#include <variant>

namespace {

// Closes the port when the exchange is left, by any path.
class PortCloser {
public:
    explicit PortCloser(SerialPort& port)
        : port_(port)
    {
    }
    // close_port catches the port's SerialError, which must not leave a destructor. Copying is
    // deleted because a copy would close the same port again.
    ~PortCloser() { close_port(port_); }
    PortCloser(const PortCloser&) = delete;
    PortCloser& operator=(const PortCloser&) = delete;

private:
    SerialPort& port_;
};

// The link settings report the silence in whole seconds, rounded up.
int whole_seconds_up(std::chrono::milliseconds silence)
{
    // 1500 ms becomes 2 s and 200 ms becomes 1 s, so a short silence is not reported as 0.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(silence).count());
}

// The open port, or why it could not be opened.
std::variant<std::unique_ptr<SerialPort>, SerialError> open_serial(SerialFacility& facility,
                                                                   const QString& port_name,
                                                                   const LinkSettings& settings,
                                                                   const StopCheck& stop)
{
    try {
        return facility.open(port_name, settings, stop);
    } catch (const SerialError& e) {
        trace::line({"exception caught1: ", e.text()});
        return e;
    }
}

// How writing a request went.
enum class Sent {
    Written,  // the line took the whole request
    Failed,   // a failure; the reply may still come
    NotTaken, // the line did not take it within request_write_limit
    Stopped,  // the stop check stopped the write's wait
};

struct SendResult {
    Sent sent;
    QString failure; // the operator's message for Failed and NotTaken
};

// Discards both buffers and writes the command with its carriage return.
SendResult send_command(SerialPort& port, const QString& command)
{
    try {
        // Leftovers of an earlier reply must go before the write, or they would be read as the
        // answer to this command.
        port.discard_input();
        port.discard_output();
        port.write(command.toLatin1() + request_terminator, request_write_limit);
        return {Sent::Written, {}};
    } catch (const WaitStopped&) {
        return {Sent::Stopped, {}};
    } catch (const SerialError& e) {
        // A write timeout is kept apart from other failures because exchange_on_port gives up on
        // it at once, while after another failure it may still read.
        const bool not_taken = e.kind() == SerialError::Kind::WriteTimeout;
        const QString reason =
            not_taken ? message::command_not_taken(request_write_limit.count()) : e.text();
        trace::line({"exception caught: ", reason});
        return {not_taken ? Sent::NotTaken : Sent::Failed, message::send_failed(command, reason)};
    }
}

// The reply until it ends (as `one_line` says), a limit cuts it, a stop or a failure of the
// port; both buffers are discarded after it.
Reply get_output(SerialPort& port, const ReplyLimits& limits, bool one_line)
{
    Reply reply = one_line ? read_one_line(port, limits) : read_until_silent(port, limits);
    // After a failed read the port is left alone, which keeps the first failure's text. If the
    // discard itself fails, a reply that had ended well becomes Failed, but its lines stay.
    if (reply.end != ReplyEnd::Failed) {
        try {
            port.discard_input();
            port.discard_output();
        } catch (const SerialError& e) {
            reply.end = ReplyEnd::Failed;
            reply.failure = e.text();
        }
    }
    trace::line({raw_lines_text(reply.lines)});
    switch (reply.end) {
    case ReplyEnd::ByteLimit:
        trace::line({"reply cut after", limits.bytes, "bytes"});
        break;
    case ReplyEnd::TimeLimit:
        trace::line({"reply cut after", cut_seconds(limits), "s"});
        break;
    case ReplyEnd::Failed:
        trace::line({"exception caught: ", reply.failure});
        break;
    case ReplyEnd::Silence:
    case ReplyEnd::Stopped:
        break;
    }
    return reply;
}

// Works on a copy of what has been gathered so far, so the properties, the time of writing and any
// lines already read are kept.
ExchangeOutcome stopped(ExchangeOutcome outcome)
{
    outcome.status = ExchangeStatus::Cut;
    outcome.notice = message::exchange_cancelled;
    return outcome;
}

} // namespace

// Opening and transfer errors share one name, so the name alone does not tell them apart.
QString status_name(ExchangeStatus status)
{
    switch (status) {
    case ExchangeStatus::Ok:
        return reading_status_name(ReadingStatus::Ok);
    case ExchangeStatus::Refused:
        return QStringLiteral("refused");
    case ExchangeStatus::Silent:
        return reading_status_name(ReadingStatus::NoReply);
    case ExchangeStatus::Cut:
        return reading_status_name(ReadingStatus::Cut);
    case ExchangeStatus::Busy:
        return reading_status_name(ReadingStatus::Busy);
    case ExchangeStatus::PortError:
    case ExchangeStatus::IoError:
        return reading_status_name(ReadingStatus::PortError);
    case ExchangeStatus::NotSent:
        break;
    }
    return QStringLiteral("not-sent");
}

// A failure outranks a notice, and a notice outranks silence. After a failed write whose reply was
// then cut, the operator is told of the write.
QString ExchangeOutcome::message() const
{
    if (!failures.isEmpty())
        return failures.constFirst();
    if (!notice.isEmpty())
        return notice;
    if (status == ExchangeStatus::Silent)
        return message::error_2;
    return {};
}

void close_port(SerialPort& port)
{
    try {
        port.close();
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
    }
}

// A one-line exchange is bounded by its reply timeout, so that is reported in place of the
// silence.
LinkSettings exchange_link_settings(const ExchangeSettings& settings)
{
    return link_settings(
        whole_seconds_up(settings.one_line ? settings.one_line->reply_timeout : settings.silence));
}

std::variant<std::unique_ptr<SerialPort>, ExchangeOutcome>
open_for_exchange(SerialFacility& facility, const ExchangeSettings& settings, const StopCheck& stop)
{
    auto opened = open_serial(facility, settings.port, exchange_link_settings(settings), stop);
    if (auto* port = std::get_if<std::unique_ptr<SerialPort>>(&opened))
        return std::move(*port);
    const SerialError& failure = std::get<SerialError>(opened);
    ExchangeOutcome outcome;
    // A port in use gets a status of its own; any other failure to open is a PortError.
    outcome.status = failure.kind() == SerialError::Kind::Busy ? ExchangeStatus::Busy
                                                               : ExchangeStatus::PortError;
    outcome.failures.append(open_failure_message(failure, settings.port));
    // Nothing was written, but the outcome still carries a time, that of the failed opening.
    outcome.written_at = QDateTime::currentDateTimeUtc();
    return outcome;
}

ExchangeOutcome exchange(SerialFacility& facility, const QString& command,
                         const ExchangeSettings& settings, const StopCheck& stop)
{
    auto opened = open_for_exchange(facility, settings, stop);
    if (auto* failed = std::get_if<ExchangeOutcome>(&opened))
        return std::move(*failed);
    SerialPort& port = *std::get<std::unique_ptr<SerialPort>>(opened);
    // Declared after the variant that owns the port, so it is destroyed first and closes the port
    // while the port still exists.
    const PortCloser closer(port);
    return exchange_on_port(port, command, settings);
}

ExchangeOutcome exchange_on_port(SerialPort& port, const QString& command,
                                 const ExchangeSettings& settings)
{
    ExchangeOutcome outcome;
    const auto& one_line = settings.one_line;
    ReplyLimits limits =
        one_line ? ReplyLimits{one_line->grace, reply_limit_bytes, one_line->reply_timeout}
                 : reply_limits(settings.silence);
    // This limit can only shorten the reading: with 5 s above, a limit of 3 s gives 3 s and one of
    // 8 s leaves 5 s.
    if (settings.reply_time_limit)
        limits.time = std::min(limits.time, *settings.reply_time_limit);
    outcome.properties = port_properties_text(port.settings());

    const SendResult sent = send_command(port, command);
    // Taken after the write returned, whether or not it succeeded, so failed and stopped exchanges
    // have a time too.
    outcome.written_at = QDateTime::currentDateTimeUtc();
    switch (sent.sent) {
    case Sent::Written:
        break;
    case Sent::Failed:
        outcome.status = ExchangeStatus::IoError;
        outcome.failures.append(sent.failure);
        // The device may have received the command despite the error. When reading goes on, the
        // status stays IoError and the failure stays in the list.
        if (!settings.read_after_failed_write)
            return outcome;
        break;
    case Sent::NotTaken:
        outcome.status = ExchangeStatus::IoError;
        outcome.failures.append(sent.failure);
        return outcome;
    case Sent::Stopped:
        return stopped(outcome);
    }

    // A one-line reply is read right away; otherwise the wait comes first, and a stop during it
    // ends the exchange before any reading.
    if (!one_line && !port.pause(settings.wait))
        return stopped(outcome);

    Reply reply = get_output(port, limits, one_line.has_value());
    // Moved before the end is looked at, so a stopped or failed read still hands over the lines
    // that came.
    outcome.lines = std::move(reply.lines);
    switch (reply.end) {
    case ReplyEnd::Stopped:
        return stopped(outcome);
    case ReplyEnd::Failed:
        outcome.status = ExchangeStatus::IoError;
        outcome.notice = message::read_failed(reply.failure);
        outcome.read = true;
        return outcome;
    case ReplyEnd::ByteLimit:
    case ReplyEnd::TimeLimit:
    case ReplyEnd::Silence:
        break;
    }
    outcome.read = true;
    outcome.notice = cut_notice(reply, limits);
    // A write failure from above must not be overwritten by how the reading went.
    if (outcome.status != ExchangeStatus::Ok)
        return outcome;
    // The notice is checked first, so a reply cut before it had any line counts as Cut, not
    // Silent.
    if (!outcome.notice.isEmpty())
        outcome.status = ExchangeStatus::Cut;
    else if (outcome.lines.isEmpty())
        outcome.status = ExchangeStatus::Silent;
    return outcome;
}
