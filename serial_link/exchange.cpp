#include "serial_link/exchange.h"

#include "base/messages.h"
#include "base/trace.h"
#include "commands/input_check.h"
#include "serial_link/reply.h"
#include "serial_link/serial_link.h"

namespace {

// Closes the port when the exchange is left, by any path.
class PortCloser {
public:
    explicit PortCloser(SerialPort& port)
        : port_(port)
    {
    }
    ~PortCloser()
    {
        try {
            port_.close();
        } catch (const SerialError& e) {
            trace::line({"exception caught: ", e.text()});
        }
    }
    PortCloser(const PortCloser&) = delete;
    PortCloser& operator=(const PortCloser&) = delete;

private:
    SerialPort& port_;
};

// The link settings report the silence in whole seconds, rounded up.
int whole_seconds_up(std::chrono::milliseconds silence)
{
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(silence).count());
}

ExchangeOutcome stopped(ExchangeOutcome outcome)
{
    outcome.status = ExchangeStatus::Cut;
    outcome.notice = message::exchange_cancelled;
    return outcome;
}

} // namespace

QString status_name(ExchangeStatus status)
{
    switch (status) {
    case ExchangeStatus::Ok:
        return QStringLiteral("ok");
    case ExchangeStatus::Refused:
        return QStringLiteral("refused");
    case ExchangeStatus::Silent:
        return QStringLiteral("silent");
    case ExchangeStatus::Cut:
        return QStringLiteral("cut");
    case ExchangeStatus::PortError:
        return QStringLiteral("port_error");
    case ExchangeStatus::IoError:
        break;
    }
    return QStringLiteral("io_error");
}

QString ExchangeOutcome::message() const
{
    if (!failure.isEmpty())
        return failure;
    if (status == ExchangeStatus::Silent)
        return message::error_2;
    return notice;
}

ExchangeOutcome exchange(SerialFacility& facility, const QString& command,
                         const ExchangeSettings& settings, const ExchangeHooks& hooks)
{
    ExchangeOutcome outcome;
    SerialLink link(facility, {}, [&outcome, &hooks](const QString& failure) {
        if (outcome.failure.isEmpty())
            outcome.failure = failure;
        if (hooks.failed)
            hooks.failed(failure);
    });
    const std::unique_ptr<SerialPort> port = link.open_serial(
        settings.port, whole_seconds_up(settings.silence), [&hooks](const QString& properties) {
            if (hooks.opened)
                hooks.opened(properties);
        });
    if (!port) {
        outcome.status = ExchangeStatus::PortError;
        outcome.written_at = QDateTime::currentDateTimeUtc();
        return outcome;
    }
    const PortCloser closer(*port);

    const SendOutcome sent = link.send_command(*port, command);
    outcome.written_at = QDateTime::currentDateTimeUtc();
    switch (sent) {
    case SendOutcome::Written:
        break;
    case SendOutcome::Failed:
        outcome.status = ExchangeStatus::IoError;
        if (!settings.read_after_failed_write)
            return outcome;
        break;
    case SendOutcome::NotTaken:
        outcome.status = ExchangeStatus::IoError;
        return outcome;
    case SendOutcome::Stopped:
        return stopped(outcome);
    }

    if (hooks.pause)
        hooks.pause(settings.wait);
    if (stop_requested())
        return stopped(outcome);

    std::optional<Reply> reply = link.get_output(*port, settings.silence);
    if (!reply) {
        outcome.status = ExchangeStatus::IoError;
        outcome.read = true;
        return outcome;
    }
    outcome.lines = std::move(reply->lines);
    if (reply->end == ReplyEnd::Stopped)
        return stopped(outcome);
    outcome.read = true;
    outcome.notice = cut_notice(*reply, reply_limits(settings.silence));
    if (outcome.status != ExchangeStatus::Ok)
        return outcome;
    if (!outcome.notice.isEmpty())
        outcome.status = ExchangeStatus::Cut;
    else if (outcome.lines.isEmpty())
        outcome.status = ExchangeStatus::Silent;
    return outcome;
}

ExchangeOutcome send_input(SerialFacility& facility, const QString& entered,
                           const ExchangeSettings& settings, const ExchangeHooks& hooks)
{
    const InputCheck check = check_input(entered, settings.debug);
    if (!check.accepted()) {
        ExchangeOutcome refused;
        refused.status = ExchangeStatus::Refused;
        refused.failure = check.refusal;
        refused.written_at = QDateTime::currentDateTimeUtc();
        return refused;
    }
    return exchange(facility, check.to_send, settings, hooks);
}

QStringList reply_text_lines(const QByteArrayList& lines)
{
    QStringList text;
    for (const QByteArray& line : lines) {
        QString decoded = QString::fromLatin1(line);
        decoded.remove(u'\r');
        if (decoded.endsWith(u'\n'))
            decoded.chop(1);
        text.append(decoded);
    }
    return text;
}
