/*
 * Turns the command line into a SendOptions or a one-line usage error. parse_options() declares
 * the options, parses them, copies the switches, refuses combinations that do not go together and
 * converts the numbers. read_seconds() leaves its variable alone when an option is absent, so
 * whatever the variable held before the call is the default. That makes the order matter:
 * --snapshot replaces the silence and the wait before they serve as the defaults of --timeout and
 * --wait. A refusal returns at once, so a command line with several mistakes is told about the
 * first one found.
 */
#include "send/send_options.h"

#include "base/messages.h"
#include "commands/acceptance.h"
#include "polling/poll_timing.h"
#include "send/exit_status.h"

#include <QCommandLineParser>
#include <QLocale>

namespace {

// A command-line value out of its range.
QString option_out_of_range(const QString& option, const QString& range, const QString& value)
{
    // The three values go in with one arg() call, which fills the places in a single pass: a "%1"
    // typed by the user as the value is shown as it is, not replaced in turn.
    return QStringLiteral("--%1 takes a number of seconds from %2, not '%3'")
        .arg(option, range, value);
}

// Numbers as a script writes them, with no group separators: "1,500" is refused rather than
// taken for 1500.
QLocale plain_numbers()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    return c;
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
    const double value = plain_numbers().toDouble(text, &ok);
    // Both ends belong to the range: with 0 to 600, "0" and "600" pass and "600.5" is refused. The
    // test is a negated "inside" because a comparison with NaN is false, so asking for "below or
    // above" would let NaN through.
    if (!ok || !(value >= low && value <= high)) // also refuses "nan"
        return option_out_of_range(option.names().constFirst(), range_text(low, high), text);
    // Reached only with a valid number, so a refused value does not touch the caller's variable.
    seconds = value;
    return std::nullopt;
}

} // namespace

// A refusal returns no options and a text, success returns the options and an empty text, so the
// caller can tell by the optional alone. The first entry of the arguments has to be the program's
// name, since QCommandLineParser::parse() skips it.
ParsedOptions parse_options(const QStringList& arguments)
{
    QCommandLineParser parser;
    // The chained arg() calls fill the lowest place number still left, so their order has to
    // follow %1 to %7. The three signal statuses are written out in the text and do not come from
    // exit_code.
    parser.setApplicationDescription(
        QStringLiteral(
            "Sends commands to a TAVRO laser controller over a serial line, as the Send button of "
            "tavro-serial-console does, and prints each reply. The commands come from the "
            "arguments or, without any, from standard input, one a line; empty lines and lines "
            "starting with # are skipped. It stops at the first command that fails.\n\n"
            "Exit status: %1 every command got its reply, %2 usage error or a file that is not a "
            "snapshot or a limits file, %3 a command was refused (nothing sent), %4 the device "
            "stayed silent or did "
            "not fall silent, %5 the port could not be opened or failed, %6 the controller refused "
            "a command, a value read back differs or the snapshots differ, %7 an alarm or warning "
            "was raised (--limits); 130, 143 or 129 stopped by SIGINT, SIGTERM or SIGHUP.")
            .arg(exit_code::ok)
            .arg(exit_code::usage)
            .arg(exit_code::refused)
            .arg(exit_code::silent)
            .arg(exit_code::port)
            .arg(exit_code::differ)
            .arg(exit_code::alarm));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // The third argument names the value and makes the option take one. An option built without
    // it, such as --list-ports, is a plain switch.
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("The serial port to use (default: the first port the system lists)."),
        QStringLiteral("DEVICE"));
    const QCommandLineOption list_ports(QStringLiteral("list-ports"),
                                        QStringLiteral("Prints the ports, one a line, and exits."));
    const QCommandLineOption debug(
        QStringLiteral("debug"),
        QStringLiteral("Lets any command of up to %1 characters through, listed or not.")
            .arg(max_command_length));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("The silence that ends a reply, from %1 seconds (default %2). A script "
                       "whose controller answers in one burst runs ten times faster with "
                       "--timeout 0.1.")
            .arg(range_text(silence_min_s, silence_max_s))
            .arg(standard_timeout_s),
        QStringLiteral("SECONDS"));
    const QCommandLineOption wait(
        QStringLiteral("wait"),
        QStringLiteral("The wait between sending and reading, from %1 seconds (default %2).")
            .arg(range_text(send_wait_min_s, send_wait_max_s))
            .arg(standard_wait_s),
        QStringLiteral("SECONDS"));
    // The default is a duration and is turned into seconds as a double first, so that a part of a
    // second is shown as a fraction: 1500 ms would read 1.5.
    const QCommandLineOption reply_timeout(
        QStringLiteral("reply-timeout"),
        QStringLiteral("For the queries that answer in one line, read as a poll: how long the "
                       "first byte is waited for, from %1 seconds (default %2).")
            .arg(range_text(reply_timeout_min_s, reply_timeout_max_s))
            .arg(std::chrono::duration<double>(one_line_reply_timeout_default).count()),
        QStringLiteral("SECONDS"));
    const QCommandLineOption grace(
        QStringLiteral("grace"),
        QStringLiteral("For the same queries: the silence after the line end that ends the "
                       "reply, from %1 seconds (default %2).")
            .arg(range_text(grace_min_s, grace_max_s))
            .arg(std::chrono::duration<double>(one_line_grace_default).count()),
        QStringLiteral("SECONDS"));
    const QCommandLineOption poll_timing(
        QStringLiteral("poll-timing"),
        QStringLiteral("Reads the queries given as polls, as --every does: with --every it "
                       "changes nothing, and is kept for the scripts that pass it."));
    const QCommandLineOption exchange_timing(
        QStringLiteral("exchange-timing"),
        QStringLiteral("With --every: reads every reply as the window does, after --wait and "
                       "until silent for --timeout, instead of as polls. Without --every, "
                       "replies are read so anyway."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Writes one JSON object a line for each command: time, port, command, "
                       "reply, status, message, and the value and unit of its reading."));
    const QCommandLineOption keep_going(
        QStringLiteral("keep-going"),
        QStringLiteral("Carries on after a failed command; exits with the first failure's "
                       "status."));
    const QCommandLineOption verify(
        QStringLiteral("verify"),
        QStringLiteral("After each setting answered done, queries it and compares the value."));
    const QCommandLineOption snapshot(
        QStringLiteral("snapshot"),
        QStringLiteral("Runs every query of the catalogue and writes one JSON document of the "
                       "replies. Those that answer in one line are read to their line end; "
                       "help? with the monitor's timing (--timeout %1, --wait %2) unless given.")
            .arg(monitor_silence_s)
            .arg(monitor_wait_s));
    // Takes no value of its own: the two files arrive as positional arguments and are moved out of
    // the commands after parsing.
    const QCommandLineOption diff(
        QStringLiteral("diff"),
        QStringLiteral("Compares two snapshots: one line for each query whose value differs, "
                       "among the settings, version, serial numbers and state."));
    const QCommandLineOption all(
        QStringLiteral("all"),
        QStringLiteral("With --diff: compares every query, the temperatures too."));
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Puts the settings of a snapshot back, each read back after it is set. "
                       "It never switches the laser on unless --laser-on is given."),
        QStringLiteral("FILE"));
    const QCommandLineOption force(
        QStringLiteral("force"),
        QStringLiteral("Restores onto a controller whose serial numbers differ from the "
                       "snapshot's."));
    const QCommandLineOption dry_run(
        QStringLiteral("dry-run"),
        QStringLiteral("With --restore: prints what it would set, and sends queries only."));
    const QCommandLineOption laser_on(
        QStringLiteral("laser-on"),
        QStringLiteral("With --restore: switches the laser on when the snapshot had it on, last, "
                       "once every other setting is set and read back; without it the laser is "
                       "left off."));
    const QCommandLineOption busy_wait(
        QStringLiteral("busy-wait"),
        QStringLiteral("How long a port another program holds is waited for, from %1 seconds "
                       "(default %2).")
            .arg(range_text(0, busy_wait_max_s))
            .arg(default_busy_wait_s),
        QStringLiteral("SECONDS"));
    const QCommandLineOption every(
        QStringLiteral("every"),
        QStringLiteral("Sends the commands given as arguments again and again, a round every "
                       "SECONDS, from %1 seconds, until a stop signal or --count rounds. Rounds "
                       "keep a fixed schedule: one that takes longer skips the starts it "
                       "missed. The queries are read as the Monitor polls them: those that "
                       "answer in one line from the moment they are written, to the line end "
                       "and --grace after it; state? and help? after a wait of %2 s, until "
                       "silent for %3 s. Other commands keep --wait and --timeout.")
            .arg(range_text(poll_interval_min_s, poll_interval_max_s))
            .arg(monitor_wait_s)
            .arg(monitor_silence_s),
        QStringLiteral("SECONDS"));
    const QCommandLineOption count(
        QStringLiteral("count"),
        QStringLiteral("Sends the commands N times, N from 1: with --every on its schedule, "
                       "else back to back."),
        QStringLiteral("N"));
    const QCommandLineOption limits(
        QStringLiteral("limits"),
        QStringLiteral("Checks each reply against the limits and pairs of FILE, the Monitor's "
                       "limits file: each JSON record gets \"severity\" (normal, warning, alarm "
                       "or invalid), each alarm or warning raised or cleared is a line on "
                       "standard error, and the exit status is %1 when any was raised.")
            .arg(exit_code::alarm),
        QStringLiteral("FILE"));
    // An option built above but left out of this list would be unknown to the parser, and giving
    // it a usage error. Help and version are absent because their own calls have added them.
    parser.addOptions(
        {port,        list_ports,      debug, timeout,    wait,     reply_timeout, grace,
         poll_timing, exchange_timing, json,  keep_going, verify,   snapshot,      diff,
         all,         restore,         force, dry_run,    laser_on, busy_wait,     every,
         count,       limits});
    parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                 QStringLiteral("The commands to send, in order."),
                                 QStringLiteral("[COMMAND...]"));

    // parse() hands the error back, where process() would print it and end the program itself.
    if (!parser.parse(arguments))
        return {std::nullopt, parser.errorText()};
    // Served ahead of the checks below, so --help also works beside options that are refused
    // together. Neither showHelp() nor showVersion() returns.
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
    options.verify = parser.isSet(verify);
    options.snapshot = parser.isSet(snapshot);
    options.restore = parser.value(restore);
    options.force = parser.isSet(force);
    options.dry_run = parser.isSet(dry_run);
    options.laser_on = parser.isSet(laser_on);
    // More than one mode is refused, so from here on modes is 1 for a snapshot, a comparison or a
    // restore, and 0 when commands are to be sent or ports listed.
    const int modes = int(options.snapshot) + int(parser.isSet(diff)) + int(parser.isSet(restore));
    if (modes > 1)
        return {std::nullopt, QStringLiteral("--snapshot, --diff and --restore go alone")};
    if (parser.isSet(diff)) {
        if (options.commands.size() != 2)
            return {std::nullopt, QStringLiteral("--diff takes two snapshot files")};
        options.diff = options.commands;
        // Keeps the file names from being taken for commands. It also makes --every and --count
        // refuse --diff, since they ask for commands further down.
        options.commands.clear();
    } else if (modes == 1 && !options.commands.isEmpty()) {
        // The branch above has dealt with --diff, so a mode count of 1 means --snapshot or
        // --restore here.
        return {std::nullopt, QStringLiteral("--snapshot and --restore take no commands")};
    }
    options.diff_all = parser.isSet(all);
    if (options.diff_all && !parser.isSet(diff))
        return {std::nullopt, QStringLiteral("--all goes with --diff")};
    // Refused rather than ignored: dry_run has an effect in a restore only, so commands given
    // beside it would really be sent.
    if (options.dry_run && options.restore.isEmpty())
        return {std::nullopt, QStringLiteral("--dry-run goes with --restore")};
    if (options.laser_on && options.restore.isEmpty())
        return {std::nullopt, QStringLiteral("--laser-on goes with --restore")};
    options.limits_file = parser.value(limits);
    // The count of 1 covers all three modes, --diff included; with --list-ports no command is
    // sent, so there is no reply to check.
    if (parser.isSet(limits) && (modes == 1 || options.list_ports))
        return {std::nullopt, QStringLiteral("--limits checks the replies of commands")};
    // Standard input can be read through only once, so commands that come from there cannot be
    // repeated.
    if ((parser.isSet(every) || parser.isSet(count)) &&
        (options.commands.isEmpty() || options.list_ports))
        return {std::nullopt,
                QStringLiteral("--every and --count repeat the commands given as arguments")};
    // Stays 0 without --every, and zero is what means back to back when --count is given alone.
    double every_s = 0;
    if (auto error = read_seconds(parser, every, poll_interval_min_s, poll_interval_max_s, every_s))
        return {std::nullopt, *error};
    options.every =
        std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(every_s));
    // With --every alone the default of one round gives way to no limit. --count sets a number
    // again, so it has to be read after this line.
    if (parser.isSet(every))
        options.rounds.reset();
    if (parser.isSet(poll_timing) && parser.isSet(exchange_timing))
        return {std::nullopt,
                QStringLiteral("--poll-timing and --exchange-timing cannot go together")};
    // "--every 5" selects Poll, while "--every 5 --exchange-timing" keeps the default Exchange.
    // Without --every, --exchange-timing matches neither part and changes nothing.
    if (parser.isSet(poll_timing) || (parser.isSet(every) && !parser.isSet(exchange_timing)))
        options.timing = CommandTiming::Poll;
    if (parser.isSet(count)) {
        bool ok = false;
        // The assignment always gives rounds a value, so it can be read in the test below even
        // when the conversion failed. "2.5" and "1,000" fail to convert; "0" converts and is
        // refused as less than 1.
        options.rounds = plain_numbers().toInt(parser.value(count), &ok);
        if (!ok || *options.rounds < 1)
            return {std::nullopt,
                    QStringLiteral("--count takes a whole number of rounds from 1, not '%1'")
                        .arg(parser.value(count))};
    }
    // Must come before silence_s and wait_s take their starting values, so that a snapshot gets
    // the monitor's timing by default and --timeout or --wait still override it.
    if (options.snapshot) {
        options.silence = std::chrono::round<std::chrono::milliseconds>(
            std::chrono::duration<double>(monitor_silence_s));
        options.wait = std::chrono::duration<double>(monitor_wait_s);
    }
    // These start from the values in force. Writing them back after read_seconds() therefore
    // changes nothing for an option that was not given.
    double silence_s = std::chrono::duration<double>(options.silence).count();
    double wait_s = options.wait.count();
    double busy_wait_s = options.busy_wait.count();
    // The lower end is 0, which is accepted and means that a busy port is not tried a second time.
    if (auto error = read_seconds(parser, busy_wait, 0, busy_wait_max_s, busy_wait_s))
        return {std::nullopt, *error};
    options.busy_wait = std::chrono::duration<double>(busy_wait_s);
    if (auto error = read_seconds(parser, timeout, silence_min_s, silence_max_s, silence_s))
        return {std::nullopt, *error};
    if (auto error = read_seconds(parser, wait, send_wait_min_s, send_wait_max_s, wait_s))
        return {std::nullopt, *error};
    // The silence is held in whole milliseconds and has to be rounded, while the wait and the busy
    // wait are held as fractional seconds and are stored as read.
    options.silence =
        std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(silence_s));
    options.wait = std::chrono::duration<double>(wait_s);
    // The same pattern for the one-line rule: the defaults already in options.one_line are the
    // starting values, and an absent option leaves them as they were.
    double reply_timeout_s = std::chrono::duration<double>(options.one_line.reply_timeout).count();
    double grace_s = std::chrono::duration<double>(options.one_line.grace).count();
    if (auto error = read_seconds(parser, reply_timeout, reply_timeout_min_s, reply_timeout_max_s,
                                  reply_timeout_s))
        return {std::nullopt, *error};
    if (auto error = read_seconds(parser, grace, grace_min_s, grace_max_s, grace_s))
        return {std::nullopt, *error};
    // Filled by position, and both values are milliseconds, so swapping the two would still
    // compile. Rounding goes to the nearest: a grace of 0.0506 s becomes 51 ms, where a plain
    // duration_cast would cut it to 50.
    options.one_line = {
        std::chrono::round<std::chrono::milliseconds>(
            std::chrono::duration<double>(reply_timeout_s)),
        std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(grace_s))};
    return {options, {}};
}
