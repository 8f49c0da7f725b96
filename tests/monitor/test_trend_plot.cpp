// The trend plot rendered into an image: each unit's strip holds its traces at the height their
// values call for, a failed poll leaves the columns after it empty, a paused plot keeps its view
// while readings come in, and at its least height every strip is still high enough to read. Then
// the plot questioned with synthetic input: the cursor under the pointer and the keys, a drag that
// zooms, Shift and drag that pans, the wheel, Escape and double-click back to live; the event
// markers, a set point over its reading and a strip's severity.

#include "monitor/trend_plot.h"

#include <QDateTime>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

constexpr qint64 kNow = 1'700'000'000'000;
constexpr qint64 kMinuteMs = 60'000;
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// Whether a pixel shows a pure primary colour, blended at most halfway into the background by
// antialiasing; the grid, the frame and the labels are grey.
bool shows(QRgb pixel, const QColor& colour)
{
    const int channels[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    const int wanted = colour == kRed ? 0 : 2;
    return channels[wanted] - std::max(channels[(wanted + 1) % 3], channels[(wanted + 2) % 3]) > 80;
}

// The rows, top first, and the columns of an area where a colour shows.
struct Found {
    int top = INT_MAX;
    int bottom = -1;
    QList<int> columns;
};

Found find(const QImage& image, const QRectF& area, const QColor& colour)
{
    Found found;
    const QRect pixels = area.toAlignedRect() & image.rect();
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
        bool in_column = false;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            if (shows(image.pixel(x, y), colour)) {
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
                in_column = true;
            }
        }
        if (in_column)
            found.columns.append(x);
    }
    return found;
}

// Where the plot draws the lines of a unit's strip; empty if it has none.
QRectF strip_area(const TrendPlot& plot, const QString& unit)
{
    for (const PlotStrip& strip : plot.lay_out())
        if (strip.unit == unit && !strip.traces.empty())
            return strip.area;
    return {};
}

QImage render(TrendPlot& plot)
{
    QImage image(plot.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    plot.render(&image);
    return image;
}

// Readings once a second over [from_ms, to_ms).
void fill(TrendSeries& series, qint64 from_ms, qint64 to_ms, double value)
{
    for (qint64 t = from_ms; t < to_ms; t += 1000)
        series.add_value(t, value);
}

struct PlotFixture {
    qint64 now = kNow;
    TrendSeries red_series;
    TrendSeries blue_series;
    TrendPlot plot;

    PlotFixture(const QString& red_unit, const QString& blue_unit)
    {
        plot.resize(640, 400);
        plot.set_clock([this] { return now; });
        plot.set_span(std::chrono::minutes(10));
        plot.set_traces({{QStringLiteral("te?"), red_unit, &red_series, kRed},
                         {QStringLiteral("ld?"), blue_unit, &blue_series, kBlue}});
    }
};

QString local_time(qint64 time_ms)
{
    return QDateTime::fromMSecsSinceEpoch(time_ms).toString(QStringLiteral("HH:mm:ss"));
}

// A shown plot over ten minutes of readings once a second: te? in °C counting 0 to 49 over and
// over, ld? at 1. Columns are narrower than a second, so no column holds two readings.
struct ShownPlot {
    qint64 now = kNow;
    TrendSeries temperature;
    TrendSeries state;
    TrendPlot plot;
    static constexpr qint64 kFirstMs = kNow - 10 * kMinuteMs + 500;

    ShownPlot()
    {
        for (qint64 t = kFirstMs; t <= kNow; t += 1000) {
            temperature.add_value(t, double(((t - kFirstMs) / 1000) % 50));
            state.add_value(t, 1);
        }
        plot.resize(800, 400);
        plot.set_clock([this] { return now; });
        plot.set_span(std::chrono::minutes(10));
        plot.set_traces({{QStringLiteral("te?"), QStringLiteral("°C"), &temperature, kRed},
                         {QStringLiteral("ld?"), QString(), &state, kBlue}});
        plot.show();
    }
    // Where the plot shows the reading taken at time_ms, in the strip of `unit`.
    QPoint at(qint64 time_ms, const QString& unit) const
    {
        const TimeAxis axis = plot.time_axis();
        return QPointF(axis.x_of_column(axis.column_of(time_ms)),
                       strip_area(plot, unit).center().y())
            .toPoint();
    }
    static QString temperature_at(qint64 time_ms)
    {
        return QString::number(((time_ms - kFirstMs) / 1000) % 50) + QStringLiteral(" °C");
    }
};

// How many pixels of the column at x or beside it, over every strip, are dark: the cursor's line.
int dark_pixels(const QImage& image, const TrendPlot& plot, int x)
{
    int most = 0;
    for (const int column : {x - 1, x, x + 1}) {
        int dark = 0;
        for (const PlotStrip& strip : plot.lay_out()) {
            for (int y = int(strip.area.top()) + 1; y < int(strip.area.bottom()); ++y)
                dark += qGray(image.pixel(column, y)) < 80 ? 1 : 0;
        }
        most = std::max(most, dark);
    }
    return most;
}

} // namespace

class TestTrendPlot : public QObject {
    Q_OBJECT

private slots:
    // The red trace steps from one value to the other halfway; the blue one stays at 150 mA.
    void heights_in_strips_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("low_fraction"); // of the strip's height, from its bottom
        QTest::addColumn<double>("high_fraction");
        QTest::newRow("fixed 0 to 100") << 20.0 << 60.0 << true << 0.2 << 0.6;
        // The visible values with 8 % of their range above and below.
        QTest::newRow("automatic") << 20.0 << 60.0 << false << 0.08 / 1.16 << 1.08 / 1.16;
        QTest::newRow("automatic, flat: in the middle") << 25.0 << 25.0 << false << 0.5 << 0.5;
    }

    void heights_in_strips()
    {
        QFETCH(double, before);
        QFETCH(double, after);
        QFETCH(bool, fixed);
        QFETCH(double, low_fraction);
        QFETCH(double, high_fraction);
        PlotFixture fixture(QStringLiteral("°C"), QStringLiteral("mA"));
        fill(fixture.red_series, kNow - 10 * kMinuteMs, kNow - 5 * kMinuteMs, before);
        fill(fixture.red_series, kNow - 5 * kMinuteMs, kNow + 1, after);
        fill(fixture.blue_series, kNow - 10 * kMinuteMs, kNow + 1, 150);
        if (fixed)
            fixture.plot.set_fixed_range(QStringLiteral("°C"), std::pair(0.0, 100.0));
        const QImage image = render(fixture.plot);

        const QRectF celsius = strip_area(fixture.plot, QStringLiteral("°C"));
        const QRectF milliamps = strip_area(fixture.plot, QStringLiteral("mA"));
        QVERIFY(celsius.height() > 100);
        QVERIFY(celsius.bottom() < milliamps.top());
        QVERIFY(find(image, celsius, kBlue).columns.isEmpty());
        QVERIFY(find(image, milliamps, kRed).columns.isEmpty());

        const Found red = find(image, celsius, kRed);
        QVERIFY(red.columns.size() > celsius.width() * 0.95);
        const double tolerance = 2.5;
        QVERIFY2(std::abs(red.top - (celsius.bottom() - high_fraction * celsius.height())) <=
                     tolerance,
                 qPrintable(QString::number(red.top)));
        QVERIFY2(std::abs(red.bottom - (celsius.bottom() - low_fraction * celsius.height())) <=
                     tolerance,
                 qPrintable(QString::number(red.bottom)));
        const Found blue = find(image, milliamps, kBlue);
        QVERIFY(std::abs(blue.top - milliamps.center().y()) <= tolerance);
        QVERIFY(std::abs(blue.bottom - milliamps.center().y()) <= tolerance);
    }

    // Readings from 10 to 6 minutes ago and in the last 4: the line joins the two parts across
    // the silence unless a poll failed in between.
    void gap_breaks_the_line_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::newRow("failed poll: no line") << true;
        QTest::newRow("no failure: joined") << false;
    }

    void gap_breaks_the_line()
    {
        QFETCH(bool, failed);
        PlotFixture fixture(QStringLiteral("°C"), QStringLiteral("°C"));
        fill(fixture.red_series, kNow - 10 * kMinuteMs, kNow - 6 * kMinuteMs, 30);
        if (failed)
            fixture.red_series.add_gap(kNow - 6 * kMinuteMs);
        fill(fixture.red_series, kNow - 4 * kMinuteMs, kNow + 1, 40);
        const QImage image = render(fixture.plot);

        const QRectF area = strip_area(fixture.plot, QStringLiteral("°C"));
        const QList<int> columns = find(image, area, kRed).columns;
        const auto [from_ms, to_ms] = fixture.plot.view_window();
        auto x_of = [&](qint64 t) {
            return area.left() + double(t - from_ms) / double(to_ms - from_ms) * area.width();
        };
        const int silence_start = int(x_of(kNow - 6 * kMinuteMs)) + 3;
        const int silence_end = int(x_of(kNow - 4 * kMinuteMs)) - 3;
        const auto in_silence = std::count_if(columns.begin(), columns.end(), [&](int x) {
            return x >= silence_start && x <= silence_end;
        });
        QCOMPARE(in_silence, failed ? 0 : silence_end - silence_start + 1);
        QVERIFY(columns.contains(silence_start - 5));
        QVERIFY(columns.contains(silence_end + 5));
    }

    // A state holds its value across a silence and steps at the next reading; a value ramps.
    // A dashed trace leaves holes along its line.
    void state_drawn_in_steps_data()
    {
        QTest::addColumn<bool>("steps");
        QTest::addColumn<bool>("dashed");
        QTest::newRow("value: ramp") << false << false;
        QTest::newRow("state: steps") << true << false;
        QTest::newRow("dashed state: steps") << true << true;
    }
    void state_drawn_in_steps()
    {
        QFETCH(bool, steps);
        QFETCH(bool, dashed);
        PlotFixture fixture(QString(), QStringLiteral("°C"));
        fixture.plot.set_traces(
            {{QStringLiteral("ld?"), QString(), &fixture.red_series, kRed, dashed, steps}});
        fill(fixture.red_series, kNow - 10 * kMinuteMs, kNow - 6 * kMinuteMs, 0);
        fill(fixture.red_series, kNow - 4 * kMinuteMs, kNow + 1, 1);
        const QImage image = render(fixture.plot);

        const QRectF area = strip_area(fixture.plot, QString());
        const auto [from_ms, to_ms] = fixture.plot.view_window();
        auto x_of = [&](qint64 t) {
            return area.left() + double(t - from_ms) / double(to_ms - from_ms) * area.width();
        };
        const QRectF silence(QPointF(x_of(kNow - 6 * kMinuteMs) + 3, area.top()),
                             QPointF(x_of(kNow - 4 * kMinuteMs) - 3, area.bottom()));
        const Found in_silence = find(image, silence, kRed);
        const Found before = find(image, QRectF(area.left(), area.top(), 20, area.height()), kRed);
        QVERIFY(!in_silence.columns.isEmpty());
        if (steps) {
            QVERIFY(std::abs(in_silence.top - before.top) <= 2);
            QVERIFY(std::abs(in_silence.bottom - before.bottom) <= 2);
        } else {
            QVERIFY(in_silence.bottom - in_silence.top > area.height() / 2);
        }
        const int silence_columns = int(silence.right()) - int(silence.left()) + 1;
        QCOMPARE(in_silence.columns.size() < silence_columns - 2, dashed);
    }

    // At its least height the plot still gives each strip a readable height, however many units
    // it shows; a scroll area shows the rest.
    void strips_readable_at_least_height_data()
    {
        QTest::addColumn<int>("units");
        QTest::newRow("one") << 1;
        QTest::newRow("five") << 5;
    }
    void strips_readable_at_least_height()
    {
        QFETCH(int, units);
        std::vector<TrendSeries> series(static_cast<std::size_t>(units));
        std::vector<PlotTrace> traces;
        for (int i = 0; i < units; ++i)
            traces.push_back({QStringLiteral("q%1?").arg(i), QStringLiteral("u%1").arg(i),
                              &series[std::size_t(i)], kRed});
        TrendPlot plot;
        plot.set_traces(traces);
        plot.resize(plot.minimumSizeHint());
        for (const PlotTrace& trace : traces)
            QVERIFY2(strip_area(plot, trace.unit).height() >= strip_height_min,
                     qPrintable(trace.unit));
    }

    void paused_view_stays()
    {
        PlotFixture fixture(QStringLiteral("°C"), QString());
        fill(fixture.red_series, kNow - 10 * kMinuteMs, kNow + 1, 30);
        fill(fixture.blue_series, kNow - 10 * kMinuteMs, kNow + 1, 1);
        fixture.plot.set_paused(true);
        const auto window = fixture.plot.view_window();
        QCOMPARE(window, std::pair(kNow + 1 - 10 * kMinuteMs, kNow + 1));
        const QImage frozen = render(fixture.plot);
        QVERIFY(!find(frozen, strip_area(fixture.plot, QString()), kBlue).columns.isEmpty());

        fixture.now += kMinuteMs;
        fill(fixture.red_series, kNow + 1, fixture.now + 1, 90);
        QCOMPARE(fixture.plot.view_window(), window);
        QCOMPARE(render(fixture.plot), frozen);

        fixture.plot.set_paused(false);
        QCOMPARE(fixture.plot.view_window().second, fixture.now + 1);
        QVERIFY(render(fixture.plot) != frozen);
    }

    // The pointer puts the cursor on its column in every strip; the description reads each
    // trace there. The keys move it a column, or to the first and the newest point.
    void cursor_follows_pointer_and_keys()
    {
        ShownPlot shown;
        TrendPlot& plot = shown.plot;
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        QVERIFY(!plot.cursor_time());
        const qint64 reading_ms = ShownPlot::kFirstMs + 200'000;
        const QPoint pointer = shown.at(reading_ms, QStringLiteral("°C"));
        QVERIFY(dark_pixels(render(plot), plot, pointer.x()) < 20);

        QTest::mouseMove(&plot, pointer);
        QVERIFY(plot.cursor_time());
        const TimeAxis axis = plot.time_axis();
        QCOMPARE(axis.column_of(*plot.cursor_time()), axis.column_of(reading_ms));
        QCOMPARE(plot.accessibleDescription(),
                 QStringLiteral("Cursor at %1: te? %2, ld? 1")
                     .arg(local_time(*plot.cursor_time()), ShownPlot::temperature_at(reading_ms)));
        const int strips_height = int(strip_area(plot, QStringLiteral("°C")).height() +
                                      strip_area(plot, QString()).height());
        QVERIFY(dark_pixels(render(plot), plot, pointer.x()) > strips_height * 3 / 4);

        // A column between readings reads the one before.
        plot.setFocus();
        const int column = axis.column_of(reading_ms);
        QTest::keyClick(&plot, Qt::Key_Right);
        QCOMPARE(plot.time_axis().column_of(*plot.cursor_time()), column + 1);
        const qint64 next_ms = reading_ms + 1000;
        const qint64 read_ms = axis.column_of(next_ms) == column + 1 ? next_ms : reading_ms;
        QVERIFY(plot.accessibleDescription().endsWith(
            QStringLiteral(": te? %1, ld? 1").arg(ShownPlot::temperature_at(read_ms))));
        QTest::keyClick(&plot, Qt::Key_Left);
        QTest::keyClick(&plot, Qt::Key_Left);
        QCOMPARE(plot.time_axis().column_of(*plot.cursor_time()), column - 1);
        QTest::keyClick(&plot, Qt::Key_End);
        QCOMPARE(plot.time_axis().column_of(*plot.cursor_time()), axis.column_of(kNow));
        QTest::keyClick(&plot, Qt::Key_Home);
        QCOMPARE(plot.time_axis().column_of(*plot.cursor_time()),
                 axis.column_of(ShownPlot::kFirstMs));
        QVERIFY(plot.accessibleDescription().endsWith(QStringLiteral(": te? 0 °C, ld? 1")));
    }

    // A drag zooms to the time dragged across, which stays as the clock moves on and is told;
    // Shift and drag pans it, the wheel zooms about the pointer, Escape, a double-click and a
    // span chosen go back to the live span.
    void drag_zooms_and_escape_goes_live()
    {
        ShownPlot shown;
        TrendPlot& plot = shown.plot;
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        QSignalSpy changes(&plot, &TrendPlot::view_changed);
        const QRectF area = strip_area(plot, QStringLiteral("°C"));
        const QPoint from(int(area.left() + 200), int(area.center().y()));
        const QPoint to(int(area.left() + 400), int(area.center().y()));
        const TimeAxis live = plot.time_axis();
        QTest::mousePress(&plot, Qt::LeftButton, {}, from);
        QTest::mouseMove(&plot, to);
        QVERIFY(!plot.zoomed()); // a band until the button is let go
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, to);
        QVERIFY(plot.zoomed());
        const std::pair zoomed(live.time_at(from.x()), live.time_at(to.x()));
        QCOMPARE(plot.view_window(), zoomed);
        const QString told = QStringLiteral("zoomed: %1\u2013%2")
                                 .arg(local_time(zoomed.first), local_time(zoomed.second));
        QCOMPARE(plot.status_text(), told);
        QVERIFY(plot.accessibleDescription().startsWith(told + QStringLiteral("; Cursor at ")));
        QCOMPARE(changes.count(), 1);
        shown.now += 30'000;
        QCOMPARE(plot.view_window(), zoomed);

        // Shift and drag 100 pixels right: the view goes back by 100 pixels' time.
        const double ms_per_pixel = double(zoomed.second - zoomed.first) / area.width();
        QTest::mousePress(&plot, Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(&plot, from + QPoint(100, 0));
        QTest::mouseRelease(&plot, Qt::LeftButton, Qt::ShiftModifier, from + QPoint(100, 0));
        const qint64 moved_ms = qint64(std::llround(100 * ms_per_pixel));
        QCOMPARE(plot.view_window(), std::pair(zoomed.first - moved_ms, zoomed.second - moved_ms));

        // A notch of the wheel narrows the view to 80 %, the time under the pointer kept.
        const auto [pan_from, pan_to] = plot.view_window();
        const qint64 anchor = plot.time_axis().time_at(to.x());
        QWheelEvent wheel(to, plot.mapToGlobal(to), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&plot, &wheel);
        const auto [wheel_from, wheel_to] = plot.view_window();
        QVERIFY(std::abs(double(wheel_to - wheel_from) - 0.8 * double(pan_to - pan_from)) < 2);
        QVERIFY(std::abs(plot.time_axis().time_at(to.x()) - anchor) < 2 * ms_per_pixel);

        plot.setFocus();
        QTest::keyClick(&plot, Qt::Key_Escape);
        QVERIFY(!plot.zoomed());
        QCOMPARE(plot.view_window(), std::pair(shown.now + 1 - 10 * kMinuteMs, shown.now + 1));
        QCOMPARE(plot.status_text(), QString());
        QVERIFY(plot.accessibleDescription().startsWith(QStringLiteral("Cursor at ")));

        QTest::mousePress(&plot, Qt::LeftButton, {}, from);
        QTest::mouseMove(&plot, to);
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, to);
        QVERIFY(plot.zoomed());
        QTest::mouseDClick(&plot, Qt::LeftButton, {}, to);
        QVERIFY(!plot.zoomed());

        // Choosing a span shows it live.
        plot.zoom_to(kNow - 5 * kMinuteMs, kNow - 4 * kMinuteMs);
        QVERIFY(plot.zoomed());
        plot.set_span(std::chrono::minutes(1));
        QVERIFY(!plot.zoomed());
        QCOMPARE(plot.view_window(), std::pair(shown.now + 1 - kMinuteMs, shown.now + 1));
    }

    // An event's marker is a line at its time, which keeps to that time when the view is zoomed,
    // with its time and text over it.
    void event_markers_stay_at_their_times()
    {
        ShownPlot shown;
        TrendPlot& plot = shown.plot;
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.set_traces({});
        const qint64 event_ms = kNow - 3 * kMinuteMs;
        plot.set_events({{event_ms, QStringLiteral("Polling started")}});
        plot.setStyleSheet(QStringLiteral("TrendPlot { qproperty-tick_text_colour: #0000ff; }"));
        for (const bool zoom : {false, true}) {
            if (zoom)
                plot.zoom_to(event_ms - 20'000, event_ms + 40'000);
            const QRectF area = plot.lay_out().front().area;
            const Found marker = find(render(plot), area, kBlue);
            QCOMPARE(marker.columns.size(), 1);
            QVERIFY(std::abs(marker.columns.front() - plot.time_axis().x_of(event_ms)) <= 1);
            QVERIFY(marker.bottom - marker.top > area.height() - 3);

            const QPoint over(marker.columns.front(), int(area.center().y()));
            QHelpEvent help(QEvent::ToolTip, over, plot.mapToGlobal(over));
            QCoreApplication::sendEvent(&plot, &help);
            QCOMPARE(QToolTip::text(),
                     QDateTime::fromMSecsSinceEpoch(event_ms).toString(QStringLiteral("HH:mm:ss")) +
                         QStringLiteral("  Polling started"));
            QToolTip::hideText();
        }
    }

    // A set point is drawn over the reading that sits on it, dashed, so it never hides.
    void set_point_over_its_reading()
    {
        TrendSeries set_point;
        TrendSeries reading;
        fill(set_point, kNow - 10 * kMinuteMs, kNow + 1, 25);
        fill(reading, kNow - 10 * kMinuteMs, kNow + 1, 25);
        TrendPlot plot;
        plot.resize(640, 300);
        plot.set_clock([] { return kNow; });
        PlotTrace set_trace{QStringLiteral("set?"), QStringLiteral("°C"), &set_point, kRed};
        set_trace.set_point = true;
        plot.set_traces(
            {set_trace, {QStringLiteral("te?"), QStringLiteral("°C"), &reading, kBlue}});
        const QImage image = render(plot);
        const QRectF area = strip_area(plot, QStringLiteral("°C"));
        const Found red = find(image, area, kRed);
        const Found blue = find(image, area, kBlue);
        QVERIFY(red.columns.size() > area.width() / 4);      // over the blue
        QVERIFY(red.columns.size() < area.width() * 9 / 10); // dashed: the blue between
        QVERIFY(blue.columns.size() > area.width() / 4);
    }

    // A strip with a severity takes its colour on its border and a mark in its header; cleared,
    // it is grey again.
    void strip_severity_border_and_mark()
    {
        PlotFixture fixture(QStringLiteral("°C"), QStringLiteral("mA"));
        fill(fixture.blue_series, kNow - 10 * kMinuteMs, kNow + 1, 150);
        TrendPlot& plot = fixture.plot;
        const QColor alarm(255, 0, 0);
        auto border_and_header = [&](const QString& unit) {
            const QImage image = render(plot);
            for (const PlotStrip& strip : plot.lay_out()) {
                if (strip.unit != unit)
                    continue;
                const QRectF top_edge(strip.area.left() + 10, strip.area.top() - 1,
                                      strip.area.width() - 20, 2);
                return std::pair(find(image, top_edge, alarm).columns.size(),
                                 find(image, strip.header, alarm).columns.size());
            }
            return std::pair(qsizetype(0), qsizetype(0));
        };
        // The legend's swatch and name of te? are red already.
        const auto normal_ma = border_and_header(QStringLiteral("mA"));
        const auto normal_c = border_and_header(QStringLiteral("°C"));
        QCOMPARE(normal_ma.first, 0);
        plot.set_strip_severity(QStringLiteral("mA"), alarm, QStringLiteral("\u26a0 alarm"));
        const auto [border, mark] = border_and_header(QStringLiteral("mA"));
        QVERIFY(border > plot.lay_out().front().area.width() * 0.9);
        QVERIFY(mark > normal_ma.second + 10);
        QCOMPARE(border_and_header(QStringLiteral("°C")), normal_c);
        plot.set_strip_severity(QStringLiteral("mA"), std::nullopt, {});
        QCOMPARE(border_and_header(QStringLiteral("mA")), normal_ma);
    }
};

QTEST_MAIN(TestTrendPlot)
#include "test_trend_plot.moc"
