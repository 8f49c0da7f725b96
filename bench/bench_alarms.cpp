// The alarm logic at the Monitor's widest: 18 readings, each with all four limits, a deadband and
// a delay, and the default pair among them, checked as one round of polls brings them. The
// values swing across their limits, so that rounds raise, update and clear alarms too.

#include "alarms/alarm_watch.h"
#include "bench_common.h"

#include <QDateTime>

#include <cmath>
#include <numbers>

namespace {

constexpr int kReadings = 18;
constexpr int kRounds = 200'000;
constexpr int kRoundsPerSample = 1000;

} // namespace

int main()
{
    AlarmWatch watch;
    QStringList queries{"te?", "ldtemp?"};
    for (int i = queries.size(); i < kReadings; ++i)
        queries.append(QStringLiteral("reading%1?").arg(i));
    for (const QString& query : queries) {
        Limits limits;
        limits.low_alarm = 15;
        limits.low_warning = 18;
        limits.high_warning = 28;
        limits.high_alarm = 30;
        limits.deadband = 0.5;
        limits.delay = std::chrono::milliseconds(2000);
        watch.set_limits(query, limits);
    }
    // Each reading's round of values, made before the clock runs: a slow swing from 12 to 34
    // with a phase of its own, one decimal as the controller writes it.
    constexpr int kDistinct = 400;
    std::vector<std::vector<Reading>> readings(kReadings);
    for (int q = 0; q < kReadings; ++q) {
        for (int k = 0; k < kDistinct; ++k) {
            const double value =
                23 + 11 * std::sin(2 * std::numbers::pi * (k + 20 * q) / double(kDistinct));
            readings[q].push_back(parse_query_reading(
                queries[q], queries[q].chopped(1) + u'\t' + QString::number(value, 'f', 1) +
                                QStringLiteral("\u00b0C")));
        }
    }

    const QDateTime wall = QDateTime::currentDateTime();
    std::vector<double> samples_us;
    std::size_t raised = 0;
    for (int round = 0; round < kRounds;) {
        const auto start = Clock::now();
        for (int i = 0; i < kRoundsPerSample; ++i, ++round) {
            const qint64 time_ms = qint64(round) * 1000;
            for (int q = 0; q < kReadings; ++q) {
                const AlarmWatch::Taken taken =
                    watch.take(time_ms, queries[q], readings[q][round % kDistinct], time_ms, wall);
                raised += taken.news.size();
            }
            // The operator keeps up: what waits is acknowledged now and then.
            if (round % 50 == 0)
                watch.table().acknowledge_all();
        }
        samples_us.push_back(ms_since(start) * 1000.0 / kRoundsPerSample);
    }
    print_row(QStringLiteral("limits of %1 readings, one round (median)").arg(kReadings),
              median(samples_us), "us", "< 10");
    print_row(QStringLiteral("limits of %1 readings, one round (99th percentile)").arg(kReadings),
              percentile(samples_us, 0.99), "us", "");
    std::printf("(%zu alarm changes over %d rounds)\n", raised, kRounds);
    return 0;
}
