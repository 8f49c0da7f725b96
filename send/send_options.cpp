#include "send/send_options.h"

#include "base/messages.h"
#include "send/exit_status.h"

#include <QCommandLineParser>
#include <QLocale>

namespace {

// A command-line value out of its range.
QString option_out_of_range(const QString& option, const QString& range, const QString& value)
{
    return QStringLiteral("--%1 takes a number of seconds from %2, not '%3'")
        .arg(option, range, value);
}

QString range_text(double low, double high)
{
    return QStringLiteral("%1 to %2").arg(QString::number(low), QString::number(high));
}

// Reads a number of seconds within [low, high] into `seconds` when the option is given;
// returns the usage error when its value is no such number.
std::optional<QString> read_seconds(const QCommandLineParser& parser,
                                    const QCommandLineOption& option, double low, double high,
                                    double& seconds)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const QString text = parser.value(option);
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !(value >= low && value <= high)) // also refuses "nan"
        return option_out_of_range(option.names().constFirst(), range_text(low, high), text);
    seconds = value;
    return std::nullopt;
}

} // namespace

ParsedOptions parse_options(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Sends commands to a TAVRO laser controller over a serial line, as the Send button of "
            "tavro-serial-console does, and prints each reply. The commands come from the "
            "arguments or, without any, from standard input, one a line; empty lines and lines "
            "starting with # are skipped. It stops at the first command that fails.\n\n"
            "Exit status: %1 every command got its reply, %2 usage error, %3 a command was refused "
            "(nothing sent), %4 the device stayed silent or did not fall silent, %5 the port could "
            "not be opened or failed; 130, 143 or 129 stopped by SIGINT, SIGTERM or SIGHUP.")
            .arg(exit_code::ok)
            .arg(exit_code::usage)
            .arg(exit_code::refused)
            .arg(exit_code::silent)
            .arg(exit_code::port));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("The serial port to use (default: the first port the system lists)."),
        QStringLiteral("DEVICE"));
    const QCommandLineOption list_ports(QStringLiteral("list-ports"),
                                        QStringLiteral("Prints the ports, one a line, and exits."));
    const QCommandLineOption debug(
        QStringLiteral("debug"),
        QStringLiteral("Lets any command of up to 32 characters through, listed or not."));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("The silence that ends a reply, from %1 seconds (default 1). A script "
                       "whose controller answers in one burst runs ten times faster with "
                       "--timeout 0.1.")
            .arg(range_text(silence_min_s, silence_max_s)),
        QStringLiteral("SECONDS"));
    const QCommandLineOption wait(
        QStringLiteral("wait"),
        QStringLiteral("The wait between sending and reading, from %1 seconds (default 0.1).")
            .arg(range_text(send_wait_min_s, send_wait_max_s)),
        QStringLiteral("SECONDS"));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Writes one JSON object a line for each command: time, port, command, "
                       "reply, status and message."));
    const QCommandLineOption keep_going(
        QStringLiteral("keep-going"),
        QStringLiteral("Carries on after a failed command; exits with the first failure's "
                       "status."));
    parser.addOptions({port, list_ports, debug, timeout, wait, json, keep_going});
    parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                 QStringLiteral("The commands to send, in order."),
                                 QStringLiteral("[COMMAND...]"));

    if (!parser.parse(arguments))
        return {std::nullopt, parser.errorText()};
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();

    SendOptions options;
    options.port = parser.value(port);
    options.list_ports = parser.isSet(list_ports);
    options.debug = parser.isSet(debug);
    options.json = parser.isSet(json);
    options.keep_going = parser.isSet(keep_going);
    options.commands = parser.positionalArguments();
    double silence_s = std::chrono::duration<double>(options.silence).count();
    double wait_s = options.wait.count();
    if (auto error = read_seconds(parser, timeout, silence_min_s, silence_max_s, silence_s))
        return {std::nullopt, *error};
    if (auto error = read_seconds(parser, wait, send_wait_min_s, send_wait_max_s, wait_s))
        return {std::nullopt, *error};
    options.silence =
        std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(silence_s));
    options.wait = std::chrono::duration<double>(wait_s);
    return {options, {}};
}
