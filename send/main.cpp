// tavro-send: the window's exchange for scripts and lab automation.

#include "alarms/limits_file.h"
#include "base/platform.h"
#include "base/termination_signals.h"
#include "base/trace.h"
#include "base/version.h"
#include "line/serial_line.h"
#include "send/exchange_report.h"
#include "send/exit_status.h"
#include "send/send_options.h"
#include "send/send_run.h"
#include "send/snapshot.h"
#include "serial_link/serial_facility.h"

#include <QCoreApplication>

namespace {

// --diff: no port, only the two files; every query with --all.
int diff_snapshots(const QString& a_path, const QString& b_path, bool all)
{
    const SnapshotFile a = read_snapshot(a_path);
    const SnapshotFile b = read_snapshot(b_path);
    for (const SnapshotFile* file : {&a, &b}) {
        if (!file->queries) {
            write_error(QStringLiteral("tavro-send: ") + file->error);
            return exit_code::usage;
        }
    }
    const auto compared = [all](const QList<SnapshotQuery>& queries) {
        return all ? queries : only_queries(queries, compared_queries());
    };
    const QStringList differences =
        snapshot_differences(compared(*a.queries), compared(*b.queries));
    for (const QString& line : differences) {
        if (!write_output(line + u'\n'))
            return broken_output_status();
    }
    return differences.isEmpty() ? exit_code::ok : exit_code::differ;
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

    const ParsedOptions parsed = parse_options(QCoreApplication::arguments());
    if (!parsed.options) {
        write_error(QStringLiteral("tavro-send: ") + parsed.usage_error);
        return exit_code::usage;
    }

    if (!parsed.options->diff.isEmpty())
        return diff_snapshots(parsed.options->diff.at(0), parsed.options->diff.at(1),
                              parsed.options->diff_all);

    std::optional<AlarmSettings> limits;
    if (!parsed.options->limits_file.isEmpty()) {
        const LimitsRead read = read_limits_file(parsed.options->limits_file);
        if (!read.settings) {
            write_error(QStringLiteral("tavro-send: ") + read.error);
            return exit_code::usage;
        }
        limits = read.settings;
    }

    SerialLine line(system_serial_facility(), {});
    SendRun run(line, *parsed.options, limits);
    // SIGINT, SIGTERM and SIGHUP stop the exchange under way within a wait slice, which closes
    // its port (and its lock file with it) and reports the reply so far; then the program ends.
    TerminationSignals ending_signals;
    QObject::connect(&ending_signals, &TerminationSignals::arrived, &run, &SendRun::stop);
    run.start();
    return QCoreApplication::exec();
}
