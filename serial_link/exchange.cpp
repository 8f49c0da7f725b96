#include "serial_link/exchange.h"

#include "base/messages.h"
#include "base/trace.h"
#include "base/waiting.h"
#include "commands/input_check.h"
#include "serial_link/reply.h"

#include <memory>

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

ExchangeOutcome given_up(ExchangeStatus status, QString message)
{
    return {status, {}, std::move(message), QDateTime::currentDateTimeUtc()};
}

// The link settings report the silence in whole seconds, rounded up.
int whole_seconds_up(std::chrono::milliseconds silence)
{
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(silence).count());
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

ExchangeOutcome exchange(SerialFacility& facility, const QString& command,
                         const ExchangeSettings& settings, const ExchangeHooks& hooks)
{
    std::unique_ptr<SerialPort> port;
    try {
        port = facility.open(settings.port, link_settings(whole_seconds_up(settings.silence)));
    } catch (const SerialError& e) {
        trace::line({"exception caught1: ", e.text()});
        return given_up(ExchangeStatus::PortError, open_failure_message(e, settings.port));
    }
    const PortCloser closer(*port);
    if (hooks.opened)
        hooks.opened(port->settings());

    try {
        port->discard_input();
        port->discard_output();
        port->write(command.toLatin1() + request_terminator);
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
        return given_up(ExchangeStatus::IoError, message::send_failed(command, e.text()));
    }
    ExchangeOutcome outcome;
    outcome.written_at = QDateTime::currentDateTimeUtc();

    if (hooks.pause)
        hooks.pause(settings.wait);
    else
        wait_for(settings.wait, nullptr);

    try {
        Reply reply = read_until_silent(*port, settings.silence);
        port->discard_input();
        port->discard_output();
        trace::line({raw_lines_text(reply.lines)});
        outcome.lines = std::move(reply.lines);
        if (reply.cut) {
            trace::line({"reply cut after", reply_limit_bytes, "bytes"});
            outcome.status = ExchangeStatus::Cut;
            outcome.message = message::reply_cut_bytes(reply_limit_bytes);
        } else if (outcome.lines.isEmpty()) {
            outcome.status = ExchangeStatus::Silent;
            outcome.message = message::error_2;
        }
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
        outcome.status = ExchangeStatus::IoError;
        outcome.message = message::read_failed(e.text());
    }
    return outcome;
}

ExchangeOutcome send_input(SerialFacility& facility, const QString& entered,
                           const ExchangeSettings& settings, const ExchangeHooks& hooks)
{
    const InputCheck check = check_input(entered, settings.debug);
    if (!check.accepted())
        return given_up(ExchangeStatus::Refused, check.refusal);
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
