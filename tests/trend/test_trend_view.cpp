// The plot's time without a window: the mapping between pixels, columns and times at every span
// and zoom, also after the clock stepped on; the zoomed and panned windows and their bounds; what
// the cursor reads of a series; the range and rows of a data export.

#include "saving/plot_data.h"
#include "saving/reading_log.h"
#include "trend/trend_reduction.h"
#include "trend/trend_view.h"

#include <QTest>

#include <cmath>

namespace {

// Drives the plot's time arithmetic from a fixed clock reading, so that results are exact to the
// millisecond and no run depends on the real time. One helper brings a view into a given state and
// returns its window; the mapping test lays an axis over that window and the windows test compares
// it with expected bounds. The remaining tests work on small series of their own: the steps of
// zooming and panning, the cursor's reading and its text, and the rows of an export. Windows are
// half-open, [from, to), so a live window ends one millisecond after now.
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kStart = 1'700'000'000'000;

// Each value names one action that window_after takes on a fresh view. The tables use them as test
// data, because a row can hold a value but not a sequence of calls.
enum class Zoom { Live, Paused, Finest, ThreeMinutes, PannedBack, Widest };

// The view after `zoom` at kStart, and the clock moved on by `step_ms`.
std::pair<qint64, qint64> window_after(qint64 span_ms, Zoom zoom, qint64 step_ms)
{
    // Every action happens at kStart, and only the final window() call sees the later clock. A
    // difference between rows that share a zoom and a span therefore comes from the clock alone.
    TrendView view;
    view.set_span(std::chrono::milliseconds(span_ms));
    switch (zoom) {
    case Zoom::Live:
        break;
    case Zoom::Paused:
        view.set_paused(true, kStart);
        break;
    case Zoom::Finest:
        // Asks for 3 s, less than the finest view of 10 s, so the view has to widen the request.
        view.zoom_to(kStart - 2 * kMinute, kStart - 2 * kMinute + 3 * kSecond, kStart);
        break;
    case Zoom::ThreeMinutes:
        view.zoom_to(kStart - 5 * kMinute, kStart - 2 * kMinute, kStart);
        break;
    case Zoom::PannedBack:
        // A negative distance moves back in time. The division is in whole milliseconds: 10 min
        // gives 600000 / 3 = 200000 ms, the figure the windows table expects.
        view.pan_by(-span_ms / 3, kStart);
        break;
    case Zoom::Widest:
        // The factor multiplies the width. Even the 1 min span would become 60000 * 1e6 ms, far
        // beyond a day, so the upper bound decides the result at every span.
        view.zoom_around(kStart - kHour, 1e6, kStart);
        break;
    }
    return view.window(kStart + step_ms);
}

} // namespace

// Lets the enum travel through the test table, whose cells addColumn and QFETCH handle as Qt
// metatypes.
Q_DECLARE_METATYPE(Zoom)

class TestTrendView : public QObject {
    Q_OBJECT

private slots:
    // Every column's times map to the column, in both directions, and agree with the reduction
    // that draws it: a point at a column's first and last millisecond falls in that column.
    void mapping_data()
    {
        QTest::addColumn<qint64>("span_ms");
        QTest::addColumn<Zoom>("zoom");
        QTest::addColumn<qint64>("step_ms");
        QTest::addColumn<int>("columns");
        const std::pair<const char*, Zoom> zooms[] = {
            {"live", Zoom::Live},         {"paused", Zoom::Paused},
            {"finest", Zoom::Finest},     {"three minutes", Zoom::ThreeMinutes},
            {"panned", Zoom::PannedBack}, {"widest", Zoom::Widest}};
        for (const qint64 span_ms : {kMinute, 10 * kMinute, kHour, 24 * kHour}) {
            for (const auto& [name, zoom] : zooms) {
                for (const qint64 step_ms : {qint64(0), 37 * kSecond + 250, 3 * kHour}) {
                    // 997 columns do not divide the spans evenly: 60000 ms / 997 is about 60.2 ms,
                    // so the column bounds need rounding. 2540 columns over the finest 10 s leave
                    // under 4 ms for each, where a rounding error of one millisecond weighs most.
                    for (const int columns : {997, 2 * 1270}) {
                        // The format is printf's, so the casts make the 64-bit arguments match
                        // %lld on every platform.
                        QTest::addRow("%llds %s, clock +%lld ms, %d columns",
                                      static_cast<long long>(span_ms / kSecond), name,
                                      static_cast<long long>(step_ms), columns)
                            << span_ms << zoom << step_ms << columns;
                    }
                }
            }
        }
    }

    void mapping()
    {
        QFETCH(qint64, span_ms);
        QFETCH(Zoom, zoom);
        QFETCH(qint64, step_ms);
        QFETCH(int, columns);
        const auto [from_ms, to_ms] = window_after(span_ms, zoom, step_ms);
        // Two columns to each unit of x and a left edge off the whole numbers, so that a mix-up of
        // columns with x positions, or a forgotten left edge, changes the results.
        const TimeAxis axis{from_ms, to_ms, 64.5, columns / 2.0, columns};

        // The series collects the edge points of each column while the loop checks the axis; the
        // reduction after the loop then has to put them into the same columns.
        TrendSeries series;
        std::vector<int> expected;
        for (int c = 0; c < columns; ++c) {
            const auto [first, end] = axis.column_window(c);
            // The first column begins and the last one ends exactly on the window's bounds, so
            // rounding loses no time at either side.
            if (c == 0)
                QCOMPARE(first, from_ms);
            if (c == columns - 1)
                QCOMPARE(end, to_ms);
            if (end == first)
                continue; // narrower than a millisecond: no time falls in it
            QCOMPARE(axis.column_of(first), c);
            QCOMPARE(axis.column_of(end - 1), c);
            // The end is exclusive and already belongs to the next column. For the last column
            // this gives `columns`, one past the valid indices.
            QCOMPARE(axis.column_of(end), c + 1);
            QCOMPARE(axis.column_at(axis.x_of_column(c)), c);
            QVERIFY(std::abs(axis.time_at(axis.x_of(first)) - first) <= 1);
            const double x = axis.x_of_column(c);
            // A trip through a time may shift x by the width of one millisecond: with 997 columns
            // over 1 min, 498.5 / 60000, about 0.008. The 1e-9 is for floating-point rounding.
            QVERIFY(std::abs(axis.x_of(axis.time_at(x)) - x) <=
                    axis.width / double(axis.span_ms()) + 1e-9);
            // The value is the column's own number, so a point that the reduction puts into a
            // neighbouring column spoils that column's min or max. The points span less than 24 h,
            // so the series drops none of them.
            series.add_value(first, c);
            // In a column one millisecond wide the first and the last time are the same, and one
            // point is enough.
            if (end - 1 != first)
                series.add_value(end - 1, c);
            expected.push_back(c);
        }
        // Times outside the window give an index outside the columns, -1 or `columns`, so a caller
        // can tell. Positions beside the plot are instead held to the nearest column, as the next
        // checks show.
        QCOMPARE(axis.column_of(from_ms - 1), -1);
        QCOMPARE(axis.column_of(to_ms), columns);
        QCOMPARE(axis.column_at(axis.left - 10), 0);
        QCOMPARE(axis.column_at(axis.left + axis.width + 10), columns - 1);
        const std::vector<TrendColumn> reduced = reduce_to_columns(series, from_ms, to_ms, columns);
        for (const int c : expected) {
            QVERIFY(reduced[c].has_points);
            QCOMPARE(reduced[c].min, double(c));
            QCOMPARE(reduced[c].max, double(c));
        }
    }

    // The window each view shows once the clock moved on: live follows it; paused and zoomed
    // stay, until the retention of a day passes them by; every window is 10 s to 24 h wide.
    void windows_data()
    {
        QTest::addColumn<qint64>("span_ms");
        QTest::addColumn<Zoom>("zoom");
        QTest::addColumn<qint64>("step_ms");
        QTest::addColumn<qint64>("from_ms");
        QTest::addColumn<qint64>("to_ms");
        // One past kStart, because the end is exclusive and the millisecond of now is still shown.
        // A live minute is thus [kStart + 1 - 60000, kStart + 1).
        const qint64 end = kStart + 1;
        QTest::newRow("live 1 min") << kMinute << Zoom::Live << qint64(0) << end - kMinute << end;
        QTest::newRow("live 1 min, clock +3 h")
            << kMinute << Zoom::Live << 3 * kHour << end + 3 * kHour - kMinute << end + 3 * kHour;
        QTest::newRow("live 24 h, clock +37 s")
            << 24 * kHour << Zoom::Live << 37 * kSecond << end + 37 * kSecond - 24 * kHour
            << end + 37 * kSecond;
        QTest::newRow("paused 10 min, clock +3 h")
            << 10 * kMinute << Zoom::Paused << 3 * kHour << end - 10 * kMinute << end;
        QTest::newRow("three minutes zoomed, clock +3 h")
            << kHour << Zoom::ThreeMinutes << 3 * kHour << kStart - 5 * kMinute
            << kStart - 2 * kMinute;
        // The middle of the 3 s lies 118.5 s before kStart; 5 s to either side gives the window
        // from 123.5 s to 113.5 s before it.
        QTest::newRow("three seconds widened to the finest 10 s about their middle")
            << kHour << Zoom::Finest << qint64(0) << kStart - 2 * kMinute + 1500 - 5000
            << kStart - 2 * kMinute + 1500 + 5000;
        QTest::newRow("panned back a third of 10 min")
            << 10 * kMinute << Zoom::PannedBack << qint64(0) << end - 10 * kMinute - 200'000
            << end - 200'000;
        QTest::newRow("panned, clock +37 s: stays")
            << 10 * kMinute << Zoom::PannedBack << 37 * kSecond << end - 10 * kMinute - 200'000
            << end - 200'000;
        QTest::newRow("zoomed out past a day: the day up to now")
            << kHour << Zoom::Widest << qint64(0) << end - 24 * kHour << end;
        QTest::newRow("the widest, clock +3 h: the day moves on with the retention")
            << kHour << Zoom::Widest << 3 * kHour << end + 3 * kHour - 24 * kHour
            << end + 3 * kHour;
    }

    void windows()
    {
        QFETCH(qint64, span_ms);
        QFETCH(Zoom, zoom);
        QFETCH(qint64, step_ms);
        QFETCH(qint64, from_ms);
        QFETCH(qint64, to_ms);
        QCOMPARE(window_after(span_ms, zoom, step_ms), std::pair(from_ms, to_ms));
    }

    // Zooming and panning, step by step: the wheel's anchor stays where it was, the bounds hold,
    // the window never reaches past now nor further back than a day, and live comes back.
    void zoom_and_pan_steps()
    {
        TrendView view;
        view.set_span(std::chrono::minutes(10));
        qint64 now = kStart;
        QVERIFY(!view.zoomed());
        const qint64 anchor = kStart - 4 * kMinute;
        for (int notch = 0; notch < 40; ++notch) {
            const auto [from, to] = view.window(now);
            // The anchor's place as a share of the width, which zooming must keep. In the first
            // window it is about 0.6, as 6 of the 10 minutes lie before the anchor.
            const double fraction = double(anchor - from) / double(to - from);
            view.zoom_around(anchor, 0.8, now);
            const auto [new_from, new_to] = view.window(now);
            QVERIFY(view.zoomed());
            QVERIFY(new_to - new_from >= kFinestView.count());
            // From 10 min, 0.8 a notch reaches the 10 s floor at the 19th notch; the later ones
            // check that the floor holds. The share is compared only above the floor. Whole
            // milliseconds shift it by about 1e-4 in the narrowest windows, within the 1e-3
            // allowed.
            if (new_to - new_from > kFinestView.count()) {
                QVERIFY(std::abs(double(anchor - new_from) / double(new_to - new_from) - fraction) <
                        1e-3);
            }
        }
        QCOMPARE(view.window(now).second - view.window(now).first, kFinestView.count());
        QVERIFY(view.window(now).first <= anchor && anchor < view.window(now).second);

        view.pan_by(kHour, now); // past now: stops at now
        QCOMPARE(view.window(now), std::pair(now + 1 - kFinestView.count(), now + 1));
        view.pan_by(-48 * kHour, now); // past the day: stops at its start
        QCOMPARE(view.window(now),
                 std::pair(now + 1 - 24 * kHour, now + 1 - 24 * kHour + kFinestView.count()));
        // Growing from 10 s by 1.25 a notch passes 24 h at the 41st notch, so the rest push
        // against the upper bound. The window must end up as exactly the day up to now.
        for (int notch = 0; notch < 60; ++notch)
            view.zoom_around(now, 1.25, now);
        QCOMPARE(view.window(now), std::pair(now + 1 - 24 * kHour, now + 1));

        view.zoom_to(kStart - 2 * kMinute, kStart - 3 * kMinute, now); // either order
        QCOMPARE(view.window(now), std::pair(kStart - 3 * kMinute, kStart - 2 * kMinute));
        // A request wholly in the future keeps its width of one hour and is moved back until it
        // ends at now.
        view.zoom_to(kStart + kHour, kStart + 2 * kHour, now); // the future: ends now
        QCOMPARE(view.window(now), std::pair(now + 1 - kHour, now + 1));

        // Going live restores the 10 min span set at the start, whatever the zooms did in between.
        // Moving the clock on by 5 s shows that the window follows again.
        view.back_to_live();
        QVERIFY(!view.zoomed());
        now += 5 * kSecond;
        QCOMPARE(view.window(now), std::pair(now + 1 - 10 * kMinute, now + 1));
    }

    // A column with values reads their min and max; an empty one the latest value before it,
    // unless a failed poll followed it or it lies before what is shown.
    void cursor_readings_data()
    {
        // shown_from is where the visible plot begins, and [from, to) is the column under the
        // cursor. In rows where `reads` is false, min and max are only fillers and are not
        // compared.
        QTest::addColumn<qint64>("shown_from");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // The failed poll at 1200 is just outside, as the column's end is exclusive.
        QTest::newRow("two values in the column") << 0LL << 1000LL << 1200LL << true << 1.5 << 2.0;
        QTest::newRow("one value") << 0LL << 1100LL << 1101LL << true << 2.0 << 2.0;
        QTest::newRow("a gap and a value") << 0LL << 1150LL << 1600LL << true << -3.0 << -3.0;
        // The latest point before the column is the gap at 1200, so the 2.0 from 1100 must not be
        // carried over it.
        QTest::newRow("after a failed poll") << 0LL << 1300LL << 1400LL << false << 0.0 << 0.0;
        QTest::newRow("the value holds until the next")
            << 0LL << 1600LL << 1700LL << true << -3.0 << -3.0;
        QTest::newRow("after the newest") << 0LL << 9000LL << 9100LL << true << 7.25 << 7.25;
        // The value from 1500 would hold here, but the view begins at 1550.
        QTest::newRow("the value before lies before the view")
            << 1550LL << 1600LL << 1700LL << false << 0.0 << 0.0;
        QTest::newRow("before the first point") << 0LL << 900LL << 950LL << false << 0.0 << 0.0;
    }

    void cursor_readings()
    {
        QFETCH(qint64, shown_from);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, reads);
        QFETCH(double, min);
        QFETCH(double, max);
        TrendSeries series;
        series.add_value(1000, 1.5);
        series.add_value(1100, 2.0);
        series.add_gap(1200);
        series.add_value(1500, -3.0);
        series.add_value(2000, 7.25);
        const auto reading = cursor_reading(series, shown_from, {from, to});
        QCOMPARE(reading.has_value(), reads);
        // A reading is dereferenced only where one is expected; the comparison above has already
        // ended the test if it is missing.
        if (reads)
            QCOMPARE(*reading, (CursorReading{min, max}));
    }

    void cursor_texts_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("a value") << 31.5 << 31.5 << QStringLiteral("°C")
                                 << QStringLiteral("31.5 °C");
        QTest::newRow("a column's range")
            << 31.2 << 31.6 << QStringLiteral("°C") << QStringLiteral("31.2\u201331.6 °C");
        // 25.1f widened to double is about 25.1000004, and the text must still show the tenth that
        // was measured.
        QTest::newRow("a float's tenth, not its binary expansion")
            << double(25.1f) << double(25.1f) << QStringLiteral("mA") << QStringLiteral("25.1 mA");
        QTest::newRow("no unit") << 1.0 << 1.0 << QString() << QStringLiteral("1");
        QTest::newRow("negative to large")
            << -0.5 << 1200.25 << QStringLiteral("Hz") << QStringLiteral("-0.5\u20131200.25 Hz");
    }

    void cursor_texts()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, unit);
        QFETCH(QString, text);
        QCOMPARE(cursor_reading_text({min, max}, unit), text);
    }

    // The export takes exactly what lies in the window shown, [from, to): the log's header, then
    // the readings and events in time order, failed polls left out, as the log quotes them.
    void export_rows()
    {
        TrendView view;
        // An hour after the window, so that neither the limit at now nor the day's retention moves
        // it. At 20 s it is also wider than the finest view, and zoom_to keeps it as given.
        const qint64 now = kStart + kHour;
        view.zoom_to(kStart, kStart + 20 * kSecond, now);
        const auto [from_ms, to_ms] = view.window(now);
        QCOMPARE(from_ms, kStart);

        std::vector<ExportedTrace> traces(2);
        traces[0] = {QStringLiteral("lht?"), QStringLiteral("°C"), {}};
        traces[1] = {QStringLiteral("lc?"), QStringLiteral("mA"), {}};
        // The points run 2 s past either end of the window, so an export that ignores a bound
        // yields extra rows.
        for (qint64 t = from_ms - 2 * kSecond; t <= to_ms + 2 * kSecond; t += kSecond) {
            traces[0].series.add_value(t, 31.5 + double(t - from_ms) / kSecond / 10);
            // The second trace fails its poll at 5 s and otherwise reads half a second after the
            // first, so the rows of the two must interleave by time.
            if ((t - from_ms) / kSecond == 5)
                traces[1].series.add_gap(t);
            else
                traces[1].series.add_value(t + 500, 120.5);
        }
        // The first and last events sit just outside the window: one a millisecond early, the
        // other exactly on the exclusive end. The one at 3 s shares its time with an lht? reading,
        // and its text holds a comma and quotes.
        const std::vector<ExportedEvent> events{
            {from_ms - 1, {}, QStringLiteral("before")},
            {from_ms, {}, QStringLiteral("Polling started")},
            {from_ms + 3 * kSecond, QStringLiteral("lht?"), QStringLiteral("alarm, \"high\"")},
            {to_ms, {}, QStringLiteral("after")}};
        const QByteArray csv = plot_data_csv(traces, events, from_ms, to_ms);
        QVERIFY(csv.endsWith("\r\n"));
        const QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.front(), QString::fromLatin1(reading_log_header));

        auto time = [](qint64 t) { return QDateTime::fromMSecsSinceEpoch(t); };
        auto reading = [](const QString& query, double value, const QString& unit) {
            Reading r;
            r.status = ReadingStatus::Ok;
            r.label = query;
            r.value = value;
            r.value_text = QString::number(value);
            r.unit = unit;
            return r;
        };
        using std::chrono::milliseconds;
        // Elapsed times count from the window's start, so the event at from_ms has 0.
        QStringList expected{
            QString::fromLatin1(reading_log_header),
            event_log_row(time(from_ms), milliseconds(0), {}, QStringLiteral("Polling started"))};
        for (qint64 s = 0; s < 20; ++s) {
            const qint64 t = from_ms + s * kSecond;
            // At equal times the event's row comes before the reading's.
            if (s == 3) {
                expected.append(event_log_row(time(t), milliseconds(t - from_ms),
                                              QStringLiteral("lht?"),
                                              QStringLiteral("alarm, \"high\"")));
            }
            // The value is rounded to one decimal through text, so that the expected row holds the
            // plain tenth and not the error of a binary sum.
            expected.append(
                reading_log_row(time(t), milliseconds(t - from_ms), QStringLiteral("lht?"),
                                reading(QStringLiteral("lht?"),
                                        QString::number(31.5 + double(s) / 10, 'f', 1).toDouble(),
                                        QStringLiteral("°C"))));
            if (s != 5) {
                expected.append(reading_log_row(
                    time(t + 500), milliseconds(t + 500 - from_ms), QStringLiteral("lc?"),
                    reading(QStringLiteral("lc?"), 120.5, QStringLiteral("mA"))));
            }
        }
        expected.append(QString()); // after the last line end
        QCOMPARE(lines, expected);
        // The expected rows above are built with the log's own row functions, so these two checks
        // pin the literal text: quotes doubled inside a quoted field, and 31.5 + 3 / 10 written as
        // 31.8.
        QVERIFY(csv.contains(",lht?,,,event,\"alarm, \"\"high\"\"\"\r\n"));
        QVERIFY(csv.contains(",lht?,31.8,°C,ok,\r\n"));
    }
};

// Runs the tests without creating an application object; nothing here needs a window or an event
// loop.
QTEST_APPLESS_MAIN(TestTrendView)
#include "test_trend_view.moc"
