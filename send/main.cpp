// tavro-send: the window's exchange for scripts and lab automation.

#include "base/messages.h"
#include "base/platform.h"
#include "base/termination_signals.h"
#include "base/trace.h"
#include "base/version.h"
#include "base/waiting.h"
#include "qt_serial/qt_serial_facility.h"
#include "send/command_source.h"
#include "send/exchange_report.h"
#include "send/send_options.h"
#include "serial_link/exchange.h"

#include <QCoreApplication>

#include <exception>
#include <optional>

namespace {

constexpr int usage_failure = 1;
constexpr int port_failure = 4;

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
    // A closed standard output is told by the failed write, not by SIGPIPE with a port open.
    ignore_broken_pipes();
    precise_timers();
    trace::set_sink([](const QString&) {}); // standard output holds replies only

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavro-send"));
    QCoreApplication::setApplicationVersion(QLatin1String(tavro_version));

    // SIGINT, SIGTERM and SIGHUP stop the exchange under way at its next slice, which closes its
    // port (and Qt's lock file with it) and shows the reply so far; then the program ends.
    TerminationSignals ending_signals;
    std::optional<int> stop_signal;
    QObject::connect(&ending_signals, &TerminationSignals::arrived, [&stop_signal](int number) {
        if (!stop_signal)
            stop_signal = number;
        request_stop();
    });
    const auto stopped = [&stop_signal] {
        QCoreApplication::processEvents(); // a signal that came since the last wait
        return stop_signal.has_value();
    };

    const ParsedOptions parsed = parse_options(QCoreApplication::arguments());
    if (!parsed.options) {
        write_error(QStringLiteral("tavro-send: ") + parsed.usage_error);
        return usage_failure;
    }
    const SendOptions& options = *parsed.options;

    // Events are served between the slices of every wait: that is where a signal arrives.
    QtSerialFacility facility({paint_slice, keep_painted});
    if (options.list_ports)
        return list_ports(facility);
    const std::optional<QString> port = chosen_port(facility, options.port);
    if (!port)
        return port_failure;

    ExchangeSettings settings;
    settings.port = *port;
    settings.debug = options.debug;
    settings.silence = options.silence;
    settings.wait = options.wait;
    const ExchangeReport report(options.json);
    CommandSource commands(options.commands);

    int first_failure = 0;
    try {
        for (auto command = commands.next(); command && !stopped(); command = commands.next()) {
            const ExchangeOutcome outcome = send_input(facility, *command, settings);
            if (!report.record(*port, *command, outcome))
                return broken_output_status();
            if (stop_signal)
                break;
            const int status = exit_status(outcome.status);
            if (status != 0 && first_failure == 0)
                first_failure = status;
            if (status != 0 && !options.keep_going)
                break;
        }
    } catch (const std::exception& e) {
        // What the facility does not foresee, told as the window tells it; the port is closed.
        write_error(message::error_3);
        write_error(message::error_3_reason(QString::fromStdString(e.what())));
        return port_failure;
    }
    if (stopped())
        return TerminationSignals::exit_status(*stop_signal);
    return first_failure;
}
