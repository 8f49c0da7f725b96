// The trend plot rendered into an image: each unit's strip holds its traces at the height their
// values call for, a failed poll leaves the columns after it empty, a paused plot keeps its view
// while readings come in, and at its least height every strip is still high enough to read.

#include "monitor/trend_plot.h"

#include <QImage>
#include <QTest>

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
    for (const TrendPlot::Strip& strip : plot.lay_out())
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
            QVERIFY2(strip_area(plot, trace.unit).height() >= kMinStripHeight,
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
};

QTEST_MAIN(TestTrendPlot)
#include "test_trend_plot.moc"
