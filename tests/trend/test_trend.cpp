// The trend store and its reductions, against brute-force references over the same points: the
// pixel columns, the span's statistics and the dropping of points older than a day.

#include "trend/trend_reduction.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

struct ReferencePoint {
    qint64 time_ms;
    double value; // NaN: a gap
};

// Random polls: steps of up to max_step_ms (equal times included), one-decimal values, and
// failed polls, some in runs. The series and the plain list receive the same points.
std::vector<ReferencePoint> fill(TrendSeries& series, quint32 seed, int count, qint64 max_step_ms,
                                 int gap_percent)
{
    QRandomGenerator random(seed);
    std::vector<ReferencePoint> all;
    qint64 time_ms = 1'700'000'000'000 + random.bounded(1000);
    for (int i = 0; i < count; ++i) {
        time_ms += qint64(random.bounded(double(max_step_ms)));
        if (int(random.bounded(100)) < gap_percent) {
            series.add_gap(time_ms);
            all.push_back({time_ms, std::nan("")});
        } else {
            const double value = std::round(random.bounded(2000.0) - 500.0) / 10.0;
            series.add_value(time_ms, value);
            all.push_back({time_ms, double(float(value))});
        }
    }
    const qint64 oldest_kept = all.back().time_ms - kTrendRetention.count();
    std::erase_if(all, [&](const ReferencePoint& p) { return p.time_ms < oldest_kept; });
    return all;
}

std::vector<TrendColumn> reference_columns(const std::vector<ReferencePoint>& all, qint64 from_ms,
                                           qint64 to_ms, int columns)
{
    std::vector<TrendColumn> result(columns);
    bool gap_pending = false;
    for (const ReferencePoint& p : all) {
        if (p.time_ms < from_ms || p.time_ms >= to_ms)
            continue;
        if (std::isnan(p.value)) {
            gap_pending = true;
            continue;
        }
        TrendColumn& c = result[(p.time_ms - from_ms) * columns / (to_ms - from_ms)];
        if (!c.has_points)
            c = {true, gap_pending, p.value, p.value, p.value, p.value};
        c.min = std::min(c.min, p.value);
        c.max = std::max(c.max, p.value);
        c.last = p.value;
        gap_pending = false;
    }
    return result;
}

} // namespace

class TestTrend : public QObject {
    Q_OBJECT

private slots:
    void reductions_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("max_step_ms");
        QTest::addColumn<int>("gap_percent");
        QTest::newRow("1 Hz, few gaps") << 1u << 20000 << qint64(2000) << 2;
        QTest::newRow("fast, many gaps") << 2u << 20000 << qint64(400) << 30;
        QTest::newRow("equal times") << 3u << 5000 << qint64(2) << 10;
        // Some 30 days: points are dropped and the series moves its origin on.
        QTest::newRow("hourly for a month") << 4u << 2000 << qint64(2 * 3'600'000) << 5;
        QTest::newRow("2 days, dropped") << 5u << 100000 << qint64(3500) << 5;
    }

    void reductions()
    {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        QFETCH(qint64, max_step_ms);
        QFETCH(int, gap_percent);
        TrendSeries series;
        const std::vector<ReferencePoint> all = fill(series, seed, count, max_step_ms, gap_percent);
        QCOMPARE(series.size(), qsizetype(all.size()));

        QRandomGenerator random(seed + 100);
        const qint64 first = all.front().time_ms;
        const qint64 last = all.back().time_ms;
        const qint64 extent = last - first + 1;
        for (int round = 0; round < 40; ++round) {
            // Windows that cut inside the points, reach past either end, or hold none.
            const qint64 from_ms = first - extent / 10 + qint64(random.bounded(double(extent)));
            const qint64 to_ms = from_ms + 1 + qint64(random.bounded(double(extent) / 2));
            for (const int columns : {1, 7, 640, 1280, 4001}) {
                const auto columns_found = reduce_to_columns(series, from_ms, to_ms, columns);
                QVERIFY2(columns_found == reference_columns(all, from_ms, to_ms, columns),
                         qPrintable(QStringLiteral("window %1 + %2 ms, %3 columns")
                                        .arg(from_ms)
                                        .arg(to_ms - from_ms)
                                        .arg(columns)));
            }

            TrendStatistics expected;
            double sum = 0;
            for (const ReferencePoint& p : all) {
                if (p.time_ms < from_ms || p.time_ms >= to_ms || std::isnan(p.value))
                    continue;
                expected.min = expected.count == 0 ? p.value : std::min(expected.min, p.value);
                expected.max = expected.count == 0 ? p.value : std::max(expected.max, p.value);
                sum += p.value;
                ++expected.count;
            }
            const TrendStatistics found = span_statistics(series, from_ms, to_ms);
            QCOMPARE(found.count, expected.count);
            QCOMPARE(found.min, expected.min);
            QCOMPARE(found.max, expected.max);
            QCOMPARE(found.mean, expected.count == 0 ? 0.0 : sum / double(expected.count));
        }
    }

    // 25 hours at 1 Hz: what remains starts exactly 24 h before the newest point.
    void keeps_one_day()
    {
        auto first_time_ms = [](const TrendSeries& series) {
            qint64 first = -1;
            series.for_each_point(0, std::numeric_limits<qint64>::max(), [&](qint64 t, double) {
                if (first < 0)
                    first = t;
            });
            return first;
        };
        TrendSeries series;
        const qint64 start_ms = 1'700'000'000'000;
        const qint64 hour_ms = 3'600'000;
        for (qint64 t = start_ms; t <= start_ms + 25 * hour_ms; t += 1000)
            series.add_value(t, 20.0);
        QCOMPARE(series.last_time_ms(), start_ms + 25 * hour_ms);
        QCOMPARE(first_time_ms(series), start_ms + hour_ms);
        QCOMPARE(series.size(), qsizetype(24 * 3600 + 1));

        // After a silence longer than a day only the new point is left.
        series.add_gap(start_ms + 50 * hour_ms);
        QCOMPARE(series.size(), qsizetype(1));
        QCOMPARE(first_time_ms(series), start_ms + 50 * hour_ms);
    }

    void reductions_of_degenerate_windows()
    {
        TrendSeries series;
        series.add_value(1000, 1.5);
        QVERIFY(reduce_to_columns(series, 2000, 2000, 10).empty());
        QVERIFY(reduce_to_columns(series, 0, 2000, 0).empty());
        QCOMPARE(span_statistics(series, 1001, 5000).count, 0);
        const TrendColumn only{true, false, 1.5, 1.5, 1.5, 1.5};
        QCOMPARE(reduce_to_columns(series, 1000, 1001, 3).front(), only);
    }
};

QTEST_APPLESS_MAIN(TestTrend)
#include "test_trend.moc"
