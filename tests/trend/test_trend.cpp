// The trend store and its reductions, against brute-force references over the same points: the
// pixel columns, the span's statistics and the cursor's reading, which come from the store's
// summary and the points at their edges, and the dropping of points older than a day.

#include "trend/trend_reduction.h"
#include "trend/trend_view.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

struct ReferencePoint {
    qint64 time_ms;
    double value; // NaN: a gap
};

// A stretch of polls: `count` of them, each up to max_step_ms after the one before (equal times
// included), with one-decimal values; at gap_percent of them a run of failed polls begins, 1 to
// gap_run long.
struct Stretch {
    int count;
    qint64 max_step_ms;
    int gap_percent;
    int gap_run = 1;
};
using Stretches = std::vector<Stretch>;

// The stretches one after the other. The series and the plain list receive the same points;
// the list then loses those older than a day before the newest, as the series does.
std::vector<ReferencePoint> fill(TrendSeries& series, quint32 seed, const Stretches& stretches)
{
    QRandomGenerator random(seed);
    std::vector<ReferencePoint> all;
    qint64 time_ms = 1'700'000'000'000 + random.bounded(1000);
    for (const Stretch& stretch : stretches) {
        int gaps_due = 0;
        for (int i = 0; i < stretch.count; ++i) {
            time_ms += qint64(random.bounded(double(stretch.max_step_ms)));
            if (gaps_due == 0 && int(random.bounded(100)) < stretch.gap_percent)
                gaps_due = 1 + int(random.bounded(stretch.gap_run));
            if (gaps_due > 0) {
                --gaps_due;
                series.add_gap(time_ms);
                all.push_back({time_ms, std::nan("")});
            } else {
                const double value = std::round(random.bounded(2000.0) - 500.0) / 10.0;
                series.add_value(time_ms, value);
                all.push_back({time_ms, double(float(value))});
            }
        }
    }
    const qint64 oldest_kept = all.back().time_ms - kTrendRetention.count();
    std::erase_if(all, [&](const ReferencePoint& p) { return p.time_ms < oldest_kept; });
    return all;
}

// The points of `all` in [from_ms, to_ms).
std::pair<std::vector<ReferencePoint>::const_iterator, std::vector<ReferencePoint>::const_iterator>
points_in(const std::vector<ReferencePoint>& all, qint64 from_ms, qint64 to_ms)
{
    auto before = [](const ReferencePoint& p, qint64 t) { return p.time_ms < t; };
    const auto first = std::lower_bound(all.begin(), all.end(), from_ms, before);
    return {first, std::lower_bound(first, all.end(), std::max(from_ms, to_ms), before)};
}

std::vector<TrendColumn> reference_columns(const std::vector<ReferencePoint>& all, qint64 from_ms,
                                           qint64 to_ms, int columns)
{
    std::vector<TrendColumn> result(columns);
    bool gap_pending = false;
    const auto [first, end] = points_in(all, from_ms, to_ms);
    for (auto p = first; p != end; ++p) {
        if (std::isnan(p->value)) {
            gap_pending = true;
            continue;
        }
        TrendColumn& c = result[(p->time_ms - from_ms) * columns / (to_ms - from_ms)];
        if (!c.has_points)
            c = {true, gap_pending, p->value, p->value, p->value, p->value};
        c.min = std::min(c.min, p->value);
        c.max = std::max(c.max, p->value);
        c.last = p->value;
        gap_pending = false;
    }
    return result;
}

// The statistics, and the sum the mean is taken from, in the order of the points.
std::pair<TrendStatistics, double> reference_statistics(const std::vector<ReferencePoint>& all,
                                                        qint64 from_ms, qint64 to_ms)
{
    TrendStatistics expected;
    double sum = 0;
    const auto [first, end] = points_in(all, from_ms, to_ms);
    for (auto p = first; p != end; ++p) {
        if (std::isnan(p->value))
            continue;
        expected.min = expected.count == 0 ? p->value : std::min(expected.min, p->value);
        expected.max = expected.count == 0 ? p->value : std::max(expected.max, p->value);
        sum += p->value;
        ++expected.count;
    }
    return {expected, sum};
}

} // namespace

Q_DECLARE_METATYPE(Stretches)

class TestTrend : public QObject {
    Q_OBJECT

private slots:
    // Each series is questioned over windows of three kinds: anywhere, reaching past either end
    // or holding nothing; from one point's time to another's, a few points to most of them
    // apart, so that the edges fall inside the summary's groups, blocks and chunks and on their
    // bounds; and the whole series. Each window is cut into 1 to 4001 columns.
    void reductions_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<Stretches>("stretches");
        constexpr qint64 kHourMs = 3'600'000;
        QTest::newRow("1 Hz, few gaps") << 1u << Stretches{{20000, 2000, 2}};
        QTest::newRow("fast, many gaps") << 2u << Stretches{{20000, 400, 30}};
        QTest::newRow("equal times") << 3u << Stretches{{5000, 2, 10}};
        // Some 30 days: points are dropped and the series moves its origin on.
        QTest::newRow("hourly for a month") << 4u << Stretches{{2000, 2 * kHourMs, 5}};
        QTest::newRow("2 days, dropped") << 5u << Stretches{{100000, 3500, 5}};
        QTest::newRow("0.2 s for a day, runs of failed polls")
            << 6u << Stretches{{432000, 400, 1, 3000}};
        // Gaps alone for longer than a chunk, between readings.
        QTest::newRow("a port gone for hours")
            << 7u << Stretches{{60000, 400, 2}, {60000, 400, 100}, {60000, 400, 5, 40}};
        // The origin moves on while the dense points come.
        QTest::newRow("a month hourly, then 0.2 s")
            << 8u << Stretches{{620, 2 * kHourMs, 5}, {300000, 400, 3, 50}};
        // The oldest third dropped as the newest came.
        QTest::newRow("a day and a half at 0.2 s") << 9u << Stretches{{650000, 400, 2, 20}};
        QTest::newRow("a reading now and then") << 10u << Stretches{{300, 300'000, 20, 3}};
    }

    void reductions()
    {
        QFETCH(quint32, seed);
        QFETCH(Stretches, stretches);
        TrendSeries series;
        const std::vector<ReferencePoint> all = fill(series, seed, stretches);
        QCOMPARE(series.size(), qsizetype(all.size()));

        QRandomGenerator random(seed + 100);
        const qint64 first = all.front().time_ms;
        const qint64 last = all.back().time_ms;
        const qint64 extent = last - first + 1;
        const double count = double(all.size());
        std::vector<std::pair<qint64, qint64>> windows{{first, last + 1}};
        for (int round = 0; round < 40; ++round) {
            const qint64 from_ms = first - extent / 10 + qint64(random.bounded(double(extent)));
            windows.emplace_back(from_ms, from_ms + 1 + qint64(random.bounded(double(extent) / 2)));
            const auto from = std::size_t(random.bounded(count));
            const auto apart = std::size_t(std::exp(random.bounded(std::log(count))));
            const std::size_t to = std::min(all.size() - 1, from + apart);
            const qint64 edge_ms = all[from].time_ms + int(random.bounded(3)) - 1;
            windows.emplace_back(edge_ms,
                                 std::max(edge_ms + 1, all[to].time_ms + int(random.bounded(2))));
        }
        for (const auto& [from_ms, to_ms] : windows) {
            const QString window =
                QStringLiteral("window %1 + %2 ms").arg(from_ms).arg(to_ms - from_ms);
            for (const int columns : {1, 7, 640, 1280, 4001}) {
                const auto columns_found = reduce_to_columns(series, from_ms, to_ms, columns);
                QVERIFY2(columns_found == reference_columns(all, from_ms, to_ms, columns),
                         qPrintable(window + QStringLiteral(", %1 columns").arg(columns)));
            }

            const auto [expected, sum] = reference_statistics(all, from_ms, to_ms);
            const TrendStatistics found = span_statistics(series, from_ms, to_ms);
            QCOMPARE(found.count, expected.count);
            QCOMPARE(found.min, expected.min);
            QCOMPARE(found.max, expected.max);
            QCOMPARE(found.mean, expected.count == 0 ? 0.0 : sum / double(expected.count));
            if (expected.count > 0) {
                const CursorReading reading{expected.min, expected.max};
                QCOMPARE(cursor_reading(series, from_ms, {from_ms, to_ms}), std::optional(reading));
            }
        }
    }

    // A point every millisecond whose value is its index, so that a point read twice, missed
    // or read from beyond the window shows in the min, the max or the mean. Windows begin on
    // and beside the bounds of the summary's groups (32), blocks (512) and chunks (4096), and
    // end at every point near them and at a spread of points further on.
    void summary_edges_data()
    {
        QTest::addColumn<int>("value_every"); // the other points are gaps
        QTest::addColumn<int>("gaps_from");   // and a run of gaps
        QTest::addColumn<int>("gaps_to");
        QTest::newRow("no gaps") << 1 << 0 << 0;
        QTest::newRow("two gaps in three") << 3 << 0 << 0;
        QTest::newRow("a value in a thousand") << 1000 << 0 << 0;
        QTest::newRow("gaps alone for a chunk and a half") << 1 << 4000 << 10200;
    }

    void summary_edges()
    {
        QFETCH(int, value_every);
        QFETCH(int, gaps_from);
        QFETCH(int, gaps_to);
        constexpr qint64 kStartMs = 1'700'000'000'000;
        constexpr int kPoints = 3 * 4096 + 100;
        TrendSeries series;
        std::vector<bool> is_value(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            is_value[i] = i % value_every == 0 && (i < gaps_from || i >= gaps_to);
            if (is_value[i])
                series.add_value(kStartMs + i, i);
            else
                series.add_gap(kStartMs + i);
        }
        for (const int from : {0, 1, 31, 32, 33, 511, 512, 513, 4095, 4096, 4097, 5000, 8192}) {
            int first = from;
            while (first < kPoints && !is_value[first])
                ++first;
            int last = -1;
            qsizetype count = 0;
            double sum = 0;
            for (int to = from + 1; to <= kPoints; ++to) {
                if (is_value[to - 1]) {
                    last = to - 1;
                    ++count;
                    sum += to - 1;
                }
                if (to - from > 1100 && to % 7 != 0)
                    continue;
                const qint64 from_ms = kStartMs + from;
                const qint64 to_ms = kStartMs + to;
                const QString window = QStringLiteral("points %1 to %2").arg(from).arg(to);
                const TrendStatistics found = span_statistics(series, from_ms, to_ms);
                QVERIFY2(found.count == count, qPrintable(window));
                if (count == 0) {
                    QVERIFY2(!reduce_to_columns(series, from_ms, to_ms, 1).front().has_points,
                             qPrintable(window));
                    continue;
                }
                QVERIFY2(found.min == first && found.max == last, qPrintable(window));
                QVERIFY2(found.mean == sum / double(count), qPrintable(window));
                const TrendColumn column{true,         first > from,  double(first),
                                         double(last), double(first), double(last)};
                QVERIFY2(reduce_to_columns(series, from_ms, to_ms, 1).front() == column,
                         qPrintable(window));
            }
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
