// tavro-send: the window's exchange for scripts and lab automation.

#include "base/messages.h"
#include "base/platform.h"
#include "base/trace.h"
#include "base/version.h"
#include "base/waiting.h"
#include "qt_serial/qt_serial_facility.h"
#include "send/exchange_report.h"
#include "send/send_options.h"
#include "send/stop_signals.h"
#include "serial_link/exchange.h"

#include <QCoreApplication>

#include <exception>
#include <iostream>
#include <string>

namespace {

constexpr int usage_failure = 1;
constexpr int port_failure = 4;
// The longest a wait goes without looking for a stop signal.
constexpr std::chrono::milliseconds stop_check_slice{15};

// The next command from standard input: skips empty and blank lines and comments (# first).
std::optional<QString> next_input_line()
{
    std::string bytes;
    while (std::getline(std::cin, bytes)) {
        QString line = QString::fromLocal8Bit(bytes);
        if (line.endsWith(u'\r'))
            line.chop(1); // a line end written on Windows
        const QString content = line.trimmed();
        if (!content.isEmpty() && !content.startsWith(u'#'))
            return line;
    }
    return std::nullopt;
}

// The commands in order: the arguments, or else the lines of standard input.
class CommandSource {
public:
    explicit CommandSource(QStringList arguments)
        : arguments_(std::move(arguments))
        , from_input_(arguments_.isEmpty())
    {
    }

    std::optional<QString> next()
    {
        if (from_input_)
            return next_input_line();
        if (next_ == arguments_.size())
            return std::nullopt;
        return arguments_[next_++];
    }

private:
    QStringList arguments_;
    bool from_input_;
    qsizetype next_ = 0;
};

// The port to use: the one asked for, else the first the system lists.
std::optional<QString> chosen_port(SerialFacility& facility, const QString& asked_for)
{
    if (!asked_for.isEmpty())
        return asked_for;
    try {
        const QStringList ports = facility.list_ports();
        if (!ports.isEmpty())
            return ports.constFirst();
        write_error(message::error_5);
    } catch (const SerialError& e) {
        write_error(message::port_listing_failed(e.text()));
    }
    return std::nullopt;
}

int list_ports(SerialFacility& facility)
{
    try {
        for (const QString& port : facility.list_ports()) {
            if (!write_output(port + u'\n'))
                return broken_output_status();
        }
        return 0;
    } catch (const SerialError& e) {
        write_error(message::port_listing_failed(e.text()));
        return port_failure;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    catch_stop_signals(); // before any port is opened
    precise_timers();
    trace::set_sink([](const QString&) {}); // standard output holds replies only

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavro-send"));
    QCoreApplication::setApplicationVersion(QLatin1String(tavro_version));

    const ParsedOptions parsed = parse_options(QCoreApplication::arguments());
    if (!parsed.options) {
        write_error(QStringLiteral("tavro-send: ") + parsed.usage_error);
        return usage_failure;
    }
    const SendOptions& options = *parsed.options;

    QtSerialFacility facility({stop_check_slice, stop_if_signalled});
    if (options.list_ports)
        return list_ports(facility);
    const std::optional<QString> port = chosen_port(facility, options.port);
    if (!port)
        return port_failure;

    const ExchangeSettings settings{*port, options.debug, options.silence, options.wait};
    ExchangeHooks hooks;
    hooks.pause = [](std::chrono::duration<double> wait) { wait_for(wait, stop_if_signalled); };
    const ExchangeReport report(options.json);
    CommandSource commands(options.commands);

    int first_failure = 0;
    try {
        for (auto command = commands.next(); command && stop_signal() == 0;
             command = commands.next()) {
            const ExchangeOutcome outcome = send_input(facility, *command, settings, hooks);
            if (!report.write(*port, *command, outcome))
                return broken_output_status();
            const int status = exit_status(outcome.status);
            if (status != 0 && first_failure == 0)
                first_failure = status;
            if (status != 0 && !options.keep_going)
                break;
        }
    } catch (const StopRequested& stop) {
        return stopped_status(stop.signal); // the port was closed on the way out
    } catch (const std::exception& e) {
        // What the facility does not foresee, told as the window tells it.
        write_error(message::error_3);
        write_error(message::error_3_reason(QString::fromStdString(e.what())));
        return port_failure;
    }
    if (stop_signal() != 0)
        return stopped_status(stop_signal());
    return first_failure;
}
