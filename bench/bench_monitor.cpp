// The Monitor window left polling the simulated controller on a pseudo-terminal, as an operator
// leaves it for hours: the processor time and the resident memory of the whole console (every
// thread) over a minute, after a warm-up that is not counted. First with the Monitor's first
// queries and interval, then every query of the catalogue at the shortest interval, then with
// alarms that raise and clear at every swing of the readings.
// Usage: bench_monitor [seconds measured per scenario, 60 by default]

#include "base/desktop_bus.h"
#include "base/platform.h"
#include "base/trace.h"
#include "bench_common.h"
#include "commands/command_list.h"
#include "console/main_window.h"
#include "console/theme.h"
#include "line/serial_line.h"
#include "monitor/monitor_window.h"
#include "support/settings_sandbox.h"
#include "support/simulator_process.h"
#include "serial_link/serial_facility.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTimer>

#include <sys/resource.h>

#include <cstdlib>
#include <map>

namespace {

constexpr std::chrono::seconds kWarmUp{5};
// The simulator's swing of the temperatures, short enough that the alarms change every second.
constexpr const char* kDriftPeriodS = "2";

struct Scenario {
    QString name; // of what is polled; the interval follows it
    QStringList simulator_arguments;
    QStringList queries;
    double interval_s;
    bool chattering_alarms;
    const char* processor_target;
};

// The processor time of this process so far, every thread's, in user and system mode.
double processor_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void run_event_loop(std::chrono::milliseconds wall_time)
{
    QEventLoop loop;
    QTimer::singleShot(wall_time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Limits on each side of the level a query swings about, with no deadband, so that every swing
// passes the alarms and comes back. Polled ten times a swing, a reading falls in the normal band
// and beyond each alarm limit at every swing, whatever its phase.
Limits limits_crossed_at_every_swing(double low, double high)
{
    const double level = (low + high) / 2;
    const double swing = (high - low) / 2;
    Limits limits;
    limits.low_alarm = level - 0.8 * swing;
    limits.low_warning = level - 0.4 * swing;
    limits.high_warning = level + 0.4 * swing;
    limits.high_alarm = level + 0.8 * swing;
    return limits;
}

void run(const Scenario& scenario, std::chrono::seconds measured)
{
    SimulatorProcess sim(scenario.simulator_arguments);
    if (!sim.started())
        qFatal("the simulator did not start");
    SerialLine line(system_serial_facility(), {sim.device()});
    ConsoleServices services;
    services.line = &line;
    MainWindow window(false, services);
    window.show();
    settle(window);
    window.open_monitor_window();
    MonitorWindow& monitor = *window.monitor_window();

    for (const QString& query : command_catalogue().queries)
        monitor.findChild<QCheckBox*>("watch " + query)
            ->setChecked(scenario.queries.contains(query));
    monitor.findChild<QDoubleSpinBox*>("interval_box")->setValue(scenario.interval_s);

    // A round is done when its last query is read.
    const QString last_query = monitor.session().settings().queries.last();
    int rounds = 0;
    int polls = 0;
    int unanswered = 0;
    int skipped = 0;
    int alarm_changes = 0;
    std::map<QString, std::pair<double, double>> ranges; // the lowest and highest reading
    const PollSchedule& schedule = monitor.session().schedule();
    QObject::connect(&schedule, &PollSchedule::reading_taken,
                     [&](const QString& query, const QDateTime&, const Reading& reading) {
                         ++polls;
                         rounds += query == last_query;
                         unanswered += reading.status == ReadingStatus::NoReply ||
                                       reading.status == ReadingStatus::Busy ||
                                       reading.status == ReadingStatus::PortError;
                         if (reading.status != ReadingStatus::Ok)
                             return;
                         auto& [low, high] =
                             ranges.try_emplace(query, reading.value, reading.value).first->second;
                         low = std::min(low, reading.value);
                         high = std::max(high, reading.value);
                     });
    QObject::connect(&schedule, &PollSchedule::rounds_skipped,
                     [&](int count, std::chrono::milliseconds) { skipped += count; });
    QObject::connect(&monitor.session(), &MonitorSession::event_recorded, [&](const Event& event) {
        alarm_changes +=
            event.kind == EventKind::AlarmRaised || event.kind == EventKind::AlarmCleared;
    });

    monitor.start_polling();
    if (scenario.chattering_alarms) {
        // The first half of the warm-up finds where the temperatures swing, over a full swing.
        run_event_loop(kWarmUp / 2);
        AlarmSettings settings;
        for (const QString& query : {QStringLiteral("ldtemp?"), QStringLiteral("lht?")}) {
            if (!ranges.contains(query))
                qFatal("no reading of %s in the warm-up", qPrintable(query));
            const auto [low, high] = ranges.at(query);
            settings.limits[query] = limits_crossed_at_every_swing(low, high);
        }
        monitor.apply_alarm_settings(settings);
        run_event_loop(kWarmUp / 2);
    } else {
        run_event_loop(kWarmUp);
    }

    const int rounds_before = rounds;
    const int polls_before = polls;
    const int unanswered_before = unanswered;
    const int skipped_before = skipped;
    const int alarm_changes_before = alarm_changes;
    const double rss_before = resident_mib();
    const double processor_before = processor_seconds();
    const auto start = Clock::now();
    run_event_loop(measured);
    const double processor_used = processor_seconds() - processor_before;
    const double wall_s = ms_since(start) / 1000;
    const double rss_after = resident_mib();
    monitor.stop_polling();

    const QString what =
        QStringLiteral("monitor, %1 every %2 s").arg(scenario.name).arg(scenario.interval_s);
    print_row(what + QStringLiteral(": processor"), 100 * processor_used / wall_s, "%",
              scenario.processor_target);
    std::printf("    (%.0f s after a %lld s warm-up: %d rounds, %d rounds skipped, %d polls, %d "
                "unanswered",
                wall_s, static_cast<long long>(kWarmUp.count()), rounds - rounds_before,
                skipped - skipped_before, polls - polls_before, unanswered - unanswered_before);
    if (scenario.chattering_alarms)
        std::printf(", %d alarms raised or cleared", alarm_changes - alarm_changes_before);
    std::printf(")\n");
    print_row(what + QStringLiteral(": memory growth a minute"),
              (rss_after - rss_before) * 60 / wall_s, "MiB",
              "levels off once the caps are reached");
    std::printf("    (%.2f MiB resident at the start, %.2f MiB at the end)\n", rss_before,
                rss_after);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    use_offscreen_screen();
    // As the program starts: timers on time, and no desktop to notify of the alarms.
    precise_timers();
    set_desktop_bus_aside();
    QApplication app(argc, argv);
    const SettingsSandbox settings_sandbox; // the Monitor keeps its controls; not in the user's
    apply_theme(app, console_theme);
    trace::set_sink([](const QString&) {});
    const std::chrono::seconds measured{argc > 1 ? std::atoi(argv[1]) : 60};

    const PollSettings first;
    const Scenario scenarios[] = {
        {"first queries",
         {},
         first.queries,
         std::chrono::duration<double>(first.interval).count(),
         false,
         "<= 1 % of a core"},
        {QStringLiteral("%1 queries").arg(command_catalogue().queries.size()),
         {},
         command_catalogue().queries,
         poll_interval_min_s,
         false,
         "<= 5 % of a core"},
        {"chattering alarms",
         {"--mode", "drift", "--drift-period", kDriftPeriodS, "--steady"},
         first.queries,
         poll_interval_min_s,
         true,
         ""},
    };
    for (const Scenario& scenario : scenarios) {
        settings_sandbox.clear();
        run(scenario, measured);
    }
    return 0;
}
