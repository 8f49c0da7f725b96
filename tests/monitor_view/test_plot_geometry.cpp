// The plot's geometry without a window, as numbers: the steps, labels and places of the ticks on
// both axes, the strips' value ranges, their layout at a size, the strokes that a trace's columns
// become, the scene of strips and markers, and the cursor, zoom and pan moved by the operator.

#include "monitor_view/plot_axes.h"
#include "monitor_view/plot_layout.h"
#include "monitor_view/plot_limits.h"
#include "monitor_view/plot_markers.h"
#include "monitor_view/plot_navigation.h"
#include "monitor_view/plot_scene.h"
#include "monitor_view/plot_strokes.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Read on UTC's clock this instant is 22:13:20, which is 03:43:20 in the zone that initTestCase
// sets. It lies on neither a whole minute nor a whole hour, so ticks that merely counted on from a
// window's start would miss the round times the tests ask for.
constexpr qint64 start_ms = 1'700'000'000'000;
constexpr qint64 second_ms = 1000;
constexpr qint64 minute_ms = 60 * second_ms;
constexpr qint64 hour_ms = 60 * minute_ms;

// The text sizes of a plain 10-point font, near enough.
const PlotTextSizes texts{16, 14, 50, {50, 35}};

// Ten columns of a second each over 100 pixels, and values 0 to 100 over 100 pixels: a column's
// middle is at 10 c + 5, a value v at 100 - v.
const TimeAxis ten_columns{start_ms, start_ms + 10 * second_ms, 0, 100, 10};
const ValueScale percent{QRectF(0, 0, 100, 100), 0, 100};

// A point for each (column, value) in the middle of its column; a NaN value is a failed poll.
TrendSeries series_of(const QList<QPointF>& points)
{
    // The x of a point is a column number, not a pixel: column 3 becomes start_ms + 3000 + 500,
    // the middle of the fourth second. The half second keeps the point clear of the column's
    // edges, where rounding could put it into the neighbour. The traces built from the result keep
    // its address, so a caller holds it in a variable that outlives them.
    TrendSeries series;
    for (const QPointF& point : points) {
        const qint64 time_ms = start_ms + qint64(point.x() * 1000) + 500;
        if (std::isnan(point.y()))
            series.add_gap(time_ms);
        else
            series.add_value(time_ms, point.y());
    }
    return series;
}

// A dashed trace's points of one column holding a single value: first, min, max, last.
QList<QPointF> column_points(double x, double y)
{
    // The parentheses choose the constructor of a count and a value, giving four equal points. A
    // column with one reading has the same first, lowest, highest and last value, so a dashed
    // polyline passes through its place four times.
    return QList<QPointF>(4, QPointF(x, y));
}

std::vector<QString> units_of(const QStringList& units)
{
    // Data columns hold a QStringList, while the layout takes a std::vector; the order is kept, as
    // the order of the strips depends on it.
    return {units.begin(), units.end()};
}

} // namespace

// Qt Test stores the cells of a data table through Qt's metatype system, which has to know a type
// before it can be a column. PlotLimitLine is used there as the element of a QList. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(Limits)
Q_DECLARE_METATYPE(PlotLimitLine)

class TestPlotGeometry : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the first test, so the zone is in place before a label
    // or a marker's text is worked out in local time.
    void initTestCase()
    {
        // Half an hour off UTC, so that ticks on UTC's hours would not be on the local clock's.
        qputenv("TZ", "Asia/Kolkata");
    }

    // Qt Test pairs each slot ending in _data with the slot of the same name without it, and runs
    // that one once for each row. The rows here show the rule: the next of 1, 2, 5 or 10 times a
    // power of ten that is not below the raw step. 0.012 is 1.2 hundredths and so becomes 2
    // hundredths; an exact 2 stays 2.
    void nice_steps_data()
    {
        QTest::addColumn<double>("raw");
        QTest::addColumn<double>("step");
        QTest::newRow("a power of ten") << 1.0 << 1.0;
        QTest::newRow("just above: two") << 1.1 << 2.0;
        QTest::newRow("two") << 2.0 << 2.0;
        QTest::newRow("above two: five") << 2.5 << 5.0;
        QTest::newRow("above five: ten") << 7.0 << 10.0;
        QTest::newRow("small") << 0.012 << 0.02;
        QTest::newRow("large") << 150.0 << 200.0;
    }
    void nice_steps()
    {
        QFETCH(double, raw);
        QFETCH(double, step);
        // QCOMPARE allows doubles a small relative difference, so 0.02 matches although a step
        // built from a power of ten may differ in its last bits.
        QCOMPARE(nice_step(raw), step);
    }

    // The decimals follow from the step, not from the value, so that the labels of one axis agree
    // in form: a step of 5 gives none, 0.5 gives one and 0.05 gives two.
    void tick_labels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("label");
        QTest::newRow("whole") << 25.0 << 5.0 << "25";
        QTest::newRow("tenths") << 0.5 << 0.5 << "0.5";
        QTest::newRow("hundredths") << 1.25 << 0.05 << "1.25";
        QTest::newRow("hundreds") << 300.0 << 100.0 << "300";
        QTest::newRow("negative") << -1.5 << 0.5 << "-1.5";
        // A tick worked out as a multiple of its step can miss zero by a rounding error. Formatted
        // as it is, -1e-12 with one decimal would read "-0.0".
        QTest::newRow("rounding off zero: no minus") << -1e-12 << 0.2 << "0.0";
        // The leading digit of 2.5 stands in the units, which alone would ask for no decimals and
        // make 22.5 read as a whole number. Steps of 2.5 and 0.25 need one decimal more than steps
        // of 2 and 0.2, whereas 25 needs none.
        QTest::newRow("two and a half: a decimal more") << 22.5 << 2.5 << "22.5";
        QTest::newRow("a quarter") << 0.75 << 0.25 << "0.75";
        QTest::newRow("twenty-five: none") << 75.0 << 25.0 << "75";
    }
    void tick_labels()
    {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(QString, label);
        QCOMPARE(tick_label(value, step), label);
    }

    // A strip's ticks: on a round step, labelled with its decimals, where the scale puts them.
    void value_ticks_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QStringList>("labels");
        // Eleven labels on 200 px stand 20 px apart, twice the label height of 10 that the test
        // passes. Both ends of the range get a tick, as they are multiples of the step.
        QTest::newRow("0 to 100 in 200 px: tens")
            << 200.0 << 0.0 << 100.0
            << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
        // The range has room for a single multiple of 5, which is 25. A step of 2.5 gives three
        // ticks, 2.5 / 9.4 * 60 or about 16 px apart.
        QTest::newRow("60 px: three, 2.5 apart")
            << 60.0 << 20.3 << 29.7 << QStringList{"22.5", "25.0", "27.5"};
        // The ends 0.5 and 1.5 are no multiples of 0.2, so the first tick is 0.6 and the last 1.4,
        // each 28 px from the next.
        QTest::newRow("a flat line around 1: fifths")
            << 140.0 << 0.5 << 1.5 << QStringList{"0.6", "0.8", "1.0", "1.2", "1.4"};
        // Ticks are multiples of the step counted from zero, not from the low end: -7.3 is
        // followed by -6, and zero itself is among them.
        QTest::newRow("through zero")
            << 100.0 << -7.3 << 2.2 << QStringList{"-6", "-4", "-2", "0", "2"};
    }
    void value_ticks()
    {
        QFETCH(double, height);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QStringList, labels);
        const ValueScale scale{QRectF(50, 10, 500, height), low, high};
        const double label_height = 10;
        // The leading colons are needed: inside this slot the plain name finds the slot itself,
        // which hides the free function under test. The other tests named after their function do
        // the same.
        const std::vector<ValueTick> ticks = ::value_ticks(scale, label_height);
        QStringList found;
        for (const ValueTick& tick : ticks) {
            found.append(tick.label);
            QCOMPARE(tick.label.toDouble() + 1.0, tick.value + 1.0); // fuzzy near zero too
            QCOMPARE(tick.y, scale.y_of(tick.value));
            // The slack of 1e-9 px lets a tick on the very end of the range pass when its place is
            // off by a rounding error.
            QVERIFY(tick.y >= scale.area.top() - 1e-9 && tick.y <= scale.area.bottom() + 1e-9);
        }
        QCOMPARE(found, labels);
        // Pixel y grows downwards while the ticks come in rising value, so the earlier tick has
        // the greater y. The difference checks the order as well as the room between two labels.
        for (std::size_t i = 1; i < ticks.size(); ++i)
            QVERIFY(ticks[i - 1].y - ticks[i].y >= label_height);
    }

    // However low the strip and whatever its range, it labels at least three values, and they
    // stay apart: five at most on the least height, which has room for them.
    void three_ticks_on_a_low_strip_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("°C around 25") << 20.3 << 29.7;
        QTest::newRow("a flat line at 25") << 24.5 << 25.5;
        QTest::newRow("mA around 150") << 111.0 << 189.0;
        QTest::newRow("Hz, wide") << 0.0 << 10000.0;
        // Multiples of 5 inside this range are 5 and 10 alone, since 0 and 15 lie just outside. A
        // step of 5 would therefore leave two labels, and a finer one has to be taken.
        QTest::newRow("just under three fives") << 0.1 << 14.9;
        // The whole range is less than a hundredth wide, so labels with two decimals would repeat
        // themselves. The check for duplicates below depends on enough decimals being shown.
        QTest::newRow("small and negative") << -0.0123 << -0.0031;
        // On a step of 0.2 the outer ticks lie on the ends of the range, and 3 * 0.2 in doubles
        // comes out just above 0.6. A bare comparison with the high end would lose that tick and
        // leave two.
        QTest::newRow("two fifths") << 0.2 << 0.6;
    }
    void three_ticks_on_a_low_strip()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        const ValueScale scale{QRectF(58, 22, 572, strip_height_min), low, high};
        const std::vector<ValueTick> ticks = ::value_ticks(scale, texts.tick_height);
        QVERIFY2(ticks.size() >= std::size_t(value_ticks_min), qPrintable(ticks.front().label));
        QVERIFY(ticks.size() <= 5);
        QStringList labels;
        for (const ValueTick& tick : ticks)
            labels.append(tick.label);
        // removeDuplicates returns how many entries it took out, so 0 means that no two ticks
        // carry the same text. It alters the list, which is not used after this.
        QCOMPARE(labels.removeDuplicates(), 0);
    }

    // A strip of states reads off and on, where its range shows them.
    void state_ticks_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QStringList>("labels");
        // This is the range that value_range gives a strip of states: 0 to 1 with 8 % of that
        // added at either side.
        QTest::newRow("both") << -0.08 << 1.08 << QStringList{"off", "on"};
        // Off is the value 0, below the fixed low end of 0.5, so it gets no tick and on stands
        // alone.
        QTest::newRow("fixed above off") << 0.5 << 1.5 << QStringList{"on"};
        QTest::newRow("fixed on 0 and 1") << 0.0 << 1.0 << QStringList{"off", "on"};
    }
    void state_ticks()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QStringList, labels);
        const ValueScale scale{QRectF(58, 22, 572, 60), low, high};
        QStringList found;
        for (const ValueTick& tick : ::state_ticks(scale)) {
            found.append(tick.label);
            QCOMPARE(tick.value, tick.label == "on" ? 1.0 : 0.0);
            QCOMPARE(tick.y, scale.y_of(tick.value));
        }
        QCOMPARE(found, labels);
    }

    // The time ticks: the finest step whose labels keep apart, aligned to the local clock.
    void time_ticks_data()
    {
        // In the first row a second takes 120 px. In the 600 px rows ten seconds take 100 px, a
        // minute of ten takes 60 px and three hours of a day take 75 px. In the last row the whole
        // day has 100 px, and one label at midnight is what remains.
        QTest::addColumn<qint64>("span_ms");
        QTest::addColumn<double>("width");
        QTest::addColumn<qint64>("step_ms");
        QTest::addColumn<int>("count");
        QTest::newRow("10 s in 1200 px: seconds") << 10 * second_ms << 1200.0 << second_ms << 10;
        QTest::newRow("a minute in 600 px: 10 s") << minute_ms << 600.0 << 10 * second_ms << 6;
        QTest::newRow("10 minutes in 600 px: minutes")
            << 10 * minute_ms << 600.0 << minute_ms << 10;
        QTest::newRow("a day in 600 px: 3 h") << 24 * hour_ms << 600.0 << 3 * hour_ms << 8;
        QTest::newRow("a day in 100 px: midnight") << 24 * hour_ms << 100.0 << 24 * hour_ms << 1;
    }
    void time_ticks()
    {
        QFETCH(qint64, span_ms);
        QFETCH(double, width);
        QFETCH(qint64, step_ms);
        QFETCH(int, count);
        // The axis ends at 04:03:20 local time. The ten-minute window thus runs from 03:53:20
        // across the hour and holds the ten minutes from 03:54 to 04:03. The day's window starts
        // at 04:03:20, so its three-hour ticks run from 06:00 through midnight to 03:00, eight in
        // number.
        const TimeAxis axis{start_ms - span_ms + 20 * minute_ms, start_ms + 20 * minute_ms, 40,
                            width, int(width)};
        const std::vector<TimeTick> ticks = ::time_ticks(axis, {50, 35});
        QCOMPARE(int(ticks.size()), count);
        QVERIFY(ticks.front().time_ms >= axis.from_ms);
        // A first tick a full step or more after the start would mean that one was left out. With
        // the equal distances checked below, this and the count pin down the whole row of ticks.
        QVERIFY(ticks.front().time_ms < axis.from_ms + step_ms);
        QVERIFY(ticks.back().time_ms < axis.to_ms);
        const QString format = step_ms < minute_ms ? "HH:mm:ss" : "HH:mm";
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(ticks[i].time_ms);
            // The remainder is taken from local midnight. The zone's half hour shows in the rows
            // with steps of hours: a tick on UTC midnight would be 05:30 here and leave a
            // remainder of two and a half hours. Half an hour is a multiple of the shorter steps,
            // so those rows cannot tell the two clocks apart.
            QCOMPARE(local.time().msecsSinceStartOfDay() % step_ms, 0);
            QCOMPARE(ticks[i].label, local.toString(format));
            QCOMPARE(ticks[i].x, axis.x_of(ticks[i].time_ms));
            if (i > 0)
                QCOMPARE(ticks[i].time_ms - ticks[i - 1].time_ms, step_ms);
        }
    }

    void value_ranges_data()
    {
        QTest::addColumn<std::optional<std::pair<double, double>>>("fixed");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::addColumn<bool>("states");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // A data row accepts only values of its column's exact type, so the empty range is spelled
        // out once as a typed optional; std::nullopt has a type of its own.
        const auto none = std::optional<std::pair<double, double>>();
        // A search for the lowest and highest value that meets none ends where it began, at plus
        // and minus infinity. Rows with that pair stand for a window without readings, and the
        // range has to come out finite all the same.
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("fixed") << std::optional(std::pair(0.0, 100.0)) << 20.0 << 60.0 << false
                               << 0.0 << 100.0;
        QTest::newRow("fixed, in either order")
            << std::optional(std::pair(100.0, 0.0)) << 20.0 << 60.0 << false << 0.0 << 100.0;
        QTest::newRow("fixed and flat: widened")
            << std::optional(std::pair(1.0, 1.0)) << 20.0 << 60.0 << false << 0.5 << 1.5;
        // The values span 40, and 8 % of that is 3.2: 20 - 3.2 is 16.8 and 60 + 3.2 is 63.2.
        QTest::newRow("automatic: 8 % either side")
            << none << 20.0 << 60.0 << false << 16.8 << 63.2;
        // A flat line has no span to take 8 % of. At 25 the half unit and 2 % of the value are the
        // same 0.5; at 100, in the next row, the 2 % is the larger and gives 2.
        QTest::newRow("flat: half a unit either side")
            << none << 25.0 << 25.0 << false << 24.5 << 25.5;
        QTest::newRow("flat and large: 2 % either side")
            << none << 100.0 << 100.0 << false << 98.0 << 102.0;
        QTest::newRow("nothing visible") << none << infinity << -infinity << false << 0.0 << 1.0;
        // The values alone would be a flat line at 1. For states the range is first stretched to
        // take in both 0 and 1 and then widened by 8 %, so the strip does not jump when the state
        // changes.
        QTest::newRow("states, all on: off shown too")
            << none << 1.0 << 1.0 << true << -0.08 << 1.08;
        QTest::newRow("states, none visible: off and on")
            << none << infinity << -infinity << true << -0.08 << 1.08;
        // A fixed range wins over the rule for states, even where it leaves off out of sight.
        QTest::newRow("states, fixed")
            << std::optional(std::pair(0.5, 1.5)) << 1.0 << 1.0 << true << 0.5 << 1.5;
    }
    void value_ranges()
    {
        using Range = std::optional<std::pair<double, double>>;
        // QFETCH is a macro, and the comma inside the pair's type would split it into two
        // arguments. The alias keeps the type in one piece.
        QFETCH(Range, fixed);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(bool, states);
        QFETCH(double, low);
        QFETCH(double, high);
        const auto [found_low, found_high] = value_range(fixed, lowest, highest, states);
        QCOMPARE(found_low, low);
        QCOMPARE(found_high, high);
    }

    void fixed_ranges_per_unit()
    {
        FixedRanges ranges;
        ranges.set("°C", std::pair(20.0, 30.0));
        ranges.set("mA", std::pair(0.0, 200.0));
        QCOMPARE(ranges.of("°C"), std::optional(std::pair(20.0, 30.0)));
        QCOMPARE(ranges.of("Hz"), std::nullopt);
        // Setting an empty range takes the unit's fixed range away, after which it answers like a
        // unit that never had one. The other unit's range has to survive this.
        ranges.set("°C", std::nullopt);
        QCOMPARE(ranges.of("°C"), std::nullopt);
        QCOMPARE(ranges.of("mA"), std::optional(std::pair(0.0, 200.0)));
    }

    // One strip a unit, in the order the units first come, sharing the value labels' column on
    // the left and the time labels below.
    void strip_layout_data()
    {
        // At 640 by 400 the area ends at x 630 and y 380, leaving 10 px at the right and 20 below
        // for the time labels. Two strips share the height between 22 and 380: 358 less 30 px
        // between them leaves 164 each, so the second begins at 22 + 164 + 30 = 216.
        QTest::addColumn<QStringList>("trace_units");
        QTest::addColumn<QStringList>("strip_units");
        QTest::addColumn<QList<QList<int>>>("traces");
        QTest::addColumn<QList<QRectF>>("areas");
        QTest::newRow("one unit") << QStringList{"°C"} << QStringList{"°C"}
                                  << QList<QList<int>>{{0}} << QList<QRectF>{{58, 22, 572, 358}};
        QTest::newRow("two units, as they first come")
            << QStringList{"°C", "mA", "°C"} << QStringList{"°C", "mA"}
            << QList<QList<int>>{{0, 2}, {1}}
            << QList<QRectF>{{58, 22, 572, 164}, {58, 216, 572, 164}};
        // Without traces the layout still gives one strip, with an empty unit and no trace
        // indices, so that there is an area to draw axes on.
        QTest::newRow("no trace: the axes alone")
            << QStringList{} << QStringList{""} << QList<QList<int>>{{}}
            << QList<QRectF>{{58, 22, 572, 358}};
    }
    void strip_layout()
    {
        QFETCH(QStringList, trace_units);
        QFETCH(QStringList, strip_units);
        QFETCH(QList<QList<int>>, traces);
        QFETCH(QList<QRectF>, areas);
        const std::vector<PlotStrip> strips =
            lay_out_strips(units_of(trace_units), QSizeF(640, 400), texts);
        // A failed QCOMPARE leaves the slot, so the loop never indexes past the strips found.
        QCOMPARE(qsizetype(strips.size()), strip_units.size());
        for (qsizetype s = 0; s < strip_units.size(); ++s) {
            const PlotStrip& strip = strips[std::size_t(s)];
            QCOMPARE(strip.unit, strip_units[s]);
            QCOMPARE(QList<int>(strip.traces.begin(), strip.traces.end()), traces[s]);
            QCOMPARE(strip.area, areas[s]);
            // The header above the area, as high as the text with some room.
            QCOMPARE(strip.header, QRectF(0, strip.area.top() - 20, 630, 20));
        }
    }

    // At the height asked for, every strip is just strip_height_min high.
    void height_for_strips_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("five") << 5;
    }
    void height_for_strips()
    {
        QFETCH(int, count);
        std::vector<QString> units;
        // The names have to differ, because traces of the same unit share a strip and the layout
        // would then have fewer strips than the height was worked out for.
        for (int i = 0; i < count; ++i)
            units.push_back(QStringLiteral("u%1").arg(i));
        const double height = ::height_for_strips(count, texts);
        for (const PlotStrip& strip : lay_out_strips(units, QSizeF(640, height), texts))
            QCOMPARE(strip.area.height(), double(strip_height_min));
    }

    // The strip under the pointer: the nearest, halfway across the room between two.
    void strip_at_data()
    {
        // The first strip's area ends at 186. The second's begins at 216, but its header takes the
        // 20 px above that, so the free room is 186 to 196 with its middle at 191. Hence 190 still
        // belongs to the first strip and 192 to the second. Above the first and below the last,
        // the nearest strip is taken.
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("strip");
        QTest::newRow("above all") << 0.0 << 0;
        QTest::newRow("in the first") << 100.0 << 0;
        QTest::newRow("just below the first") << 190.0 << 0;
        QTest::newRow("nearer the second") << 192.0 << 1;
        QTest::newRow("in the second") << 300.0 << 1;
        QTest::newRow("below all") << 399.0 << 1;
    }
    void strip_at()
    {
        QFETCH(double, y);
        QFETCH(int, strip);
        const auto strips = lay_out_strips({"°C", "mA"}, QSizeF(640, 400), texts);
        // The rows are worked out for this very layout. Should the layout change, the test stops
        // here and does not blame strip_at.
        QCOMPARE(strips.front().area.bottom(), 186.0);
        QCOMPARE(::strip_at(strips, y), strip);
    }

    // What a trace draws of its columns, given as (column, value), NaN a failed poll.
    void strokes_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<bool>("dashed");
        QTest::addColumn<bool>("steps");
        QTest::addColumn<QList<QRectF>>("bars");
        QTest::addColumn<QList<QLineF>>("joins");
        QTest::addColumn<QList<QPointF>>("dots");
        QTest::addColumn<QList<QPolygonF>>("polylines");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Column 1 with value 20 lies at (15, 80), and its stroke is 1.5 wide, so the bar starts
        // 0.75 left of and above that point. Its height of 11.5 takes it down to 90.75, the lower
        // edge of the bar before it at 90. Neighbouring columns connect this way without a join
        // line.
        QTest::newRow("neighbours: bars reach over the joins")
            << QList<QPointF>{{0, 10}, {1, 20}, {2, 30}} << false << false
            << QList<QRectF>{{4.25, 89.25, 1.5, 1.5},
                             {14.25, 79.25, 1.5, 11.5},
                             {24.25, 69.25, 1.5, 11.5}}
            << QList<QLineF>{} << QList<QPointF>{} << QList<QPolygonF>{};
        // Four columns without a poll lie between the two readings. The bars keep to their own
        // values and a slanting line joins the points (5, 90) and (55, 50).
        QTest::newRow("apart: a ramp between")
            << QList<QPointF>{{0, 10}, {5, 50}} << false << false
            << QList<QRectF>{{4.25, 89.25, 1.5, 1.5}, {54.25, 49.25, 1.5, 1.5}}
            << QList<QLineF>{{5, 90, 55, 50}} << QList<QPointF>{} << QList<QPolygonF>{};
        // A state does not pass through values in between. The join stays at the old value, y 90,
        // as far as the new column, and that column's bar then covers the change: from 49.25 down
        // 41.5 to 90.75.
        QTest::newRow("a state apart: holds, then steps")
            << QList<QPointF>{{0, 10}, {5, 50}} << false << true
            << QList<QRectF>{{4.25, 89.25, 1.5, 1.5}, {54.25, 49.25, 1.5, 41.5}}
            << QList<QLineF>{{5, 90, 55, 90}} << QList<QPointF>{} << QList<QPolygonF>{};
        // It is the failed poll that breaks the trace, not an empty column. The readings in
        // columns 0 and 3 each stand alone between breaks and get a dot besides their bar; 6 and 7
        // connect as neighbours do.
        QTest::newRow("failed polls break it; a reading alone is a dot")
            << QList<QPointF>{{0, 10}, {1, nan}, {3, 30}, {4, nan}, {6, 60}, {7, 70}} << false
            << false
            << QList<QRectF>{{4.25, 89.25, 1.5, 1.5},
                             {34.25, 69.25, 1.5, 1.5},
                             {64.25, 39.25, 1.5, 1.5},
                             {74.25, 29.25, 1.5, 11.5}}
            << QList<QLineF>{} << QList<QPointF>{{5, 90}, {35, 70}} << QList<QPolygonF>{};
        // A dashed trace has polylines in place of bars and joins, as the dashes need one
        // continuous path to run along. Columns 1 and 4 belong to the same run in spite of the
        // empty ones between. The lone reading's polyline has no length, so a dot marks it.
        QTest::newRow("dashed: a polyline a run")
            << QList<QPointF>{{0, 10}, {1, 20}, {4, 40}, {5, nan}, {7, 70}} << true << false
            << QList<QRectF>{} << QList<QLineF>{} << QList<QPointF>{{75, 30}}
            << QList<QPolygonF>{column_points(5, 90) + column_points(15, 80) +
                                    column_points(45, 60),
                                column_points(75, 30)};
        // The extra point at (35, 90) holds the old value up to the new column; from there the
        // path goes straight up to 70.
        QTest::newRow("dashed state: holds, then steps")
            << QList<QPointF>{{0, 10}, {3, 30}} << true << true << QList<QRectF>{}
            << QList<QLineF>{} << QList<QPointF>{}
            << QList<QPolygonF>{column_points(5, 90) + QList<QPointF>{{35, 90}} +
                                column_points(35, 70)};
    }
    void strokes()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(bool, dashed);
        QFETCH(bool, steps);
        QFETCH(QList<QRectF>, bars);
        QFETCH(QList<QLineF>, joins);
        QFETCH(QList<QPointF>, dots);
        QFETCH(QList<QPolygonF>, polylines);
        const TrendSeries series = series_of(points);
        const PlotTrace trace{"te?", "°C", &series, Qt::red, dashed, steps};
        // The reduction and the axis have to agree on the bounds and the number of columns, since
        // a stroke's x is worked out from the index of its column.
        const TraceStrokes strokes = trace_strokes(
            reduce_to_columns(series, ten_columns.from_ms, ten_columns.to_ms, ten_columns.columns),
            ten_columns, percent, trace);
        QCOMPARE(strokes.colour, QColor(Qt::red));
        QCOMPARE(strokes.dashed, dashed);
        QCOMPARE(strokes.bars, bars);
        QCOMPARE(strokes.joins, joins);
        QCOMPARE(strokes.dots, dots);
        QCOMPARE(strokes.polylines, polylines);
    }

    // The scene: a strip a unit in its range, a set point drawn dashed over its reading, and the
    // markers of the events inside the window.
    void scene_of_strips_and_markers()
    {
        TrendSeries set_point = series_of({{0, 40}, {9, 40}});
        TrendSeries reading = series_of({{0, 30}, {9, 50}});
        TrendSeries current = series_of({{0, 100}, {9, 150}});
        PlotContent content;
        // The set point is listed first and with dashed false, yet the checks below expect it
        // second and dashed. Both come from the last flag given here, so a caller need not order
        // the traces or ask for the dashes itself.
        content.traces = {{"set?", "°C", &set_point, Qt::red, false, false, true},
                          {"te?", "°C", &reading, Qt::blue},
                          {"lc?", "mA", &current, Qt::green}};
        content.fixed_ranges.set("mA", std::pair(0.0, 200.0));
        content.events = {{start_ms - second_ms, "before"},
                          {start_ms + 2500, "Polling started"},
                          {start_ms + 7500, "Limit changed", "te?"}};
        PlotNavigation navigation;
        // The window ends one millisecond after the clock's time, so that a reading taken at this
        // moment is still inside. A clock 1 ms short of ten seconds therefore gives a window from
        // start_ms to exactly ten seconds later.
        navigation.set_clock([] { return start_ms + 10 * second_ms - 1; });
        navigation.set_span(std::chrono::seconds(10));
        const PlotScene scene = plot_scene(content, navigation, QSizeF(640, 400), 1, texts);

        QCOMPARE(scene.axis.from_ms, start_ms);
        QCOMPARE(scene.axis.to_ms, start_ms + 10 * second_ms);
        QCOMPARE(scene.axis.columns, 572);
        QCOMPARE(scene.strips.size(), std::size_t(2));
        const StripScene& celsius = scene.strips[0];
        QCOMPARE(celsius.traces.size(), std::size_t(2));
        QCOMPARE(celsius.traces[0].colour, QColor(Qt::blue));
        QCOMPARE(celsius.traces[1].colour, QColor(Qt::red));
        QVERIFY(!celsius.traces[0].dashed && celsius.traces[1].dashed);
        // The visible values of the two traces together reach from 30 to 50, so the strip runs
        // from 28.4 to 51.6.
        QCOMPARE(celsius.scale.low, 30 - 20 * 0.08);
        QCOMPARE(celsius.scale.high, 50 + 20 * 0.08);
        const StripScene& milliamps = scene.strips[1];
        QCOMPARE(std::pair(milliamps.scale.low, milliamps.scale.high), std::pair(0.0, 200.0));
        // A fixed range is used without the 8 %, so its ends 0 and 200 carry ticks on the very
        // edges of the area.
        QCOMPARE(milliamps.value_ticks.front().y, milliamps.strip.area.bottom());
        QCOMPARE(milliamps.value_ticks.back().y, milliamps.strip.area.top());
        // Three events were given; the one a second before the window has no marker. The others
        // lie at a quarter and three quarters of the 572 px, counted from the area's left edge at
        // 58.
        QCOMPARE(scene.markers.size(), std::size_t(2));
        QCOMPARE(scene.markers[0].x, 58 + 572 * 0.25);
        QCOMPARE(scene.markers[1].x, 58 + 572 * 0.75);
        QVERIFY(!scene.cursor && !scene.zoom_band);
    }

    // A limit is a line across its unit's strip where its value lies, if inside the range.
    void limit_lines_in_strip_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("inside") << 30.0 << true;
        QTest::newRow("on the top") << 40.0 << true;
        QTest::newRow("on the bottom") << 20.0 << true;
        QTest::newRow("above: not drawn") << 40.5 << false;
        QTest::newRow("below: not drawn") << 10.0 << false;
    }
    void limit_lines_in_strip()
    {
        QFETCH(double, value);
        QFETCH(bool, drawn);
        TrendSeries reading = series_of({{0, 30}});
        PlotContent content;
        content.traces = {{"te?", "°C", &reading, Qt::blue}, {"lc?", "mA", &reading, Qt::green}};
        // Fixing the range keeps the scale at 20 to 40 whatever the window shows, so the expected
        // places can be worked out from it alone. Both ends belong to the range, as the rows with
        // 40 and 20 require.
        content.fixed_ranges.set("°C", std::pair(20.0, 40.0));
        content.limit_lines["°C"] = {{value, Severity::Alarm}, {25, Severity::Warning}};
        const PlotScene scene = plot_scene(content, PlotNavigation(), QSizeF(640, 400), 1, texts);
        const StripScene& celsius = scene.strips[0];
        const QRectF& area = celsius.strip.area;
        QCOMPARE(celsius.limit_lines.size(), std::size_t(drawn ? 2 : 1));
        // The warning at 25 is inside the range in each row, so it is the last line whether or not
        // the alarm is drawn before it. It lies 5 / 20, a quarter, of the height above the bottom.
        const StripLimitLine& warning = celsius.limit_lines.back();
        QCOMPARE(warning.severity, Severity::Warning);
        QCOMPARE(warning.y, area.bottom() - area.height() / 4);
        if (drawn) {
            QCOMPARE(celsius.limit_lines[0].severity, Severity::Alarm);
            QCOMPARE(celsius.limit_lines[0].y, area.bottom() - (value - 20) / 20 * area.height());
        }
        QVERIFY(scene.strips[1].limit_lines.empty()); // another unit's
    }

    // A reading's limits, as lines in their severities.
    void lines_of_limits_data()
    {
        QTest::addColumn<Limits>("limits");
        QTest::addColumn<QList<PlotLimitLine>>("lines");
        QTest::newRow("none") << Limits{} << QList<PlotLimitLine>{};
        // The limits are given from the lowest up, and the outer two are alarms while the inner
        // two are warnings. A limit that is not set gives no line, as the next row shows.
        QTest::newRow("all four, from the lowest") << Limits{10.0, 15.0, 30.0, 35.0}
                                                   << QList<PlotLimitLine>{{10, Severity::Alarm},
                                                                           {15, Severity::Warning},
                                                                           {30, Severity::Warning},
                                                                           {35, Severity::Alarm}};
        QTest::newRow("a high warning alone")
            << Limits{std::nullopt, std::nullopt, 30.0, std::nullopt}
            << QList<PlotLimitLine>{{30, Severity::Warning}};
    }
    void lines_of_limits()
    {
        QFETCH(Limits, limits);
        QFETCH(QList<PlotLimitLine>, lines);
        const std::vector<PlotLimitLine> found = limit_lines(limits);
        // Turned into a QList to match the column's type; the comparison takes in order, value and
        // severity.
        QCOMPARE(QList<PlotLimitLine>(found.begin(), found.end()), lines);
    }

    // A strip whose traces are all states reads off and on; with a value beside, numbers.
    void state_strip_labels_data()
    {
        // The choice hangs on the last flag of the traces, not on the values, which are 0 and 1
        // for both. One trace without it is enough to turn the strip to numbers.
        QTest::addColumn<bool>("second_is_state");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("states alone") << true << QStringList{"off", "on"};
        QTest::newRow("a state and a value")
            << false << QStringList{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5",
                                    "0.6", "0.7", "0.8", "0.9", "1.0"};
    }
    void state_strip_labels()
    {
        QFETCH(bool, second_is_state);
        QFETCH(QStringList, labels);
        TrendSeries laser = series_of({{0, 1}, {5, 0}});
        TrendSeries other = series_of({{0, 1}});
        PlotContent content;
        content.traces = {{"ld?", "", &laser, Qt::blue, false, true, false, true},
                          {"cw?", "", &other, Qt::red, false, true, false, second_is_state}};
        const PlotScene scene = plot_scene(content, PlotNavigation(), QSizeF(640, 400), 1, texts);
        QStringList found;
        for (const ValueTick& tick : scene.strips[0].value_ticks)
            found.append(tick.label);
        QCOMPARE(found, labels);
    }

    // Markers closer than the pointer tells apart are one, in the middle of theirs, with their
    // count and every event's text; only the events inside the window are marked.
    void merged_markers_data()
    {
        QTest::addColumn<QList<qint64>>("times");      // after start_ms; 1 ms is 0.1 px
        QTest::addColumn<QList<double>>("xs");         // the markers'
        QTest::addColumn<QList<QList<int>>>("events"); // indices into the times, each marker's
        QTest::newRow("apart: one each")
            << QList<qint64>{2000, 5000} << QList<double>{200, 500} << QList<QList<int>>{{0}, {1}};
        // 2000 ms and 2050 ms lie at 200 and 205 px, and the marker stands in their middle.
        QTest::newRow("5 px apart: one, of two")
            << QList<qint64>{2000, 2050} << QList<double>{202.5} << QList<QList<int>>{{0, 1}};
        // The distance counts from the marker's first event: 207.5 is 7.5 px from 200 and joins,
        // 208 is a full 8 px away and starts a new marker, although its neighbour is half a pixel
        // off. The marker's place is the middle of its first and last event, (200 + 207.5) / 2 =
        // 203.75, not the mean of the three.
        QTest::newRow("a marker spans less than 8 px")
            << QList<qint64>{2000, 2050, 2075, 2080} << QList<double>{203.75, 208}
            << QList<QList<int>>{{0, 1, 2}, {3}};
        // The events come unsorted and the markers sorted, so the indices read 1, then 0. The
        // event at 10000 ms lies on the window's end, which no longer belongs to it.
        QTest::newRow("in time order, inside the window")
            << QList<qint64>{5000, 2000, -1000, 10000} << QList<double>{200, 500}
            << QList<QList<int>>{{1}, {0}};
    }
    void merged_markers()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<double>, xs);
        QFETCH(QList<QList<int>>, events);
        const TimeAxis axis{start_ms, start_ms + 10 * second_ms, 0, 1000, 1000};
        std::vector<PlotEvent> plotted;
        for (qsizetype i = 0; i < times.size(); ++i)
            plotted.push_back({start_ms + times[i], QStringLiteral("event %1").arg(i)});
        // The markers point into this vector and do not copy the events, as the comparison of
        // addresses below shows. It has to outlive them and must not grow while they are in use.
        const std::vector<PlotMarker> markers = plot_markers(plotted, axis);
        QCOMPARE(qsizetype(markers.size()), xs.size());
        for (qsizetype m = 0; m < xs.size(); ++m) {
            QCOMPARE(markers[std::size_t(m)].x, xs[m]);
            const PlotMarker& marker = markers[std::size_t(m)];
            QCOMPARE(qsizetype(marker.events.size()), events[m].size());
            QStringList tips;
            for (qsizetype k = 0; k < events[m].size(); ++k) {
                const PlotEvent& event = plotted[std::size_t(events[m][k])];
                QCOMPARE(marker.events[std::size_t(k)], &event);
                tips.append(clock_time_text(event.time_ms) + "  " + event.text);
            }
            QCOMPARE(marker_tip(marker), tips.join('\n'));
        }
    }

    // The pointer over a marker shows its text, and keeps it while the marker drifts from under
    // the still pointer, as in the live view; another marker under it, or the pointer gone more
    // than a marker's reach, ends that.
    void marker_hover_keeps_a_drifting_marker()
    {
        const PlotEvent first{start_ms, "first"};
        const PlotEvent second{start_ms + 1, "second"};
        const PlotEvent third{start_ms + 2, "third"};
        const PlotEvent fourth{start_ms + 3, "fourth"};
        // A tip is made from the marker's events alone, so any x will do here.
        const QString first_tip = marker_tip({0, {&first}});
        const QString second_tip = marker_tip({0, {&second, &third}});
        QVERIFY(second_tip.contains("second") && second_tip.contains("third"));
        const std::vector<PlotMarker> markers{{200, {&first}}, {500, {&second, &third}}};
        MarkerHover hover;
        QCOMPARE(hover.tip_at(100, markers), QString());
        QCOMPARE(hover.tip_at(203, markers), first_tip);
        QCOMPARE(hover.tip_at(497, markers), second_tip);
        QCOMPARE(hover.tip_at(202, markers), first_tip);
        // Both markers have moved 10 px to the left. The pointer at 202 is now 12 px from the
        // first, too far to find it afresh, so the tip that follows can come only from what the
        // hover remembers.
        const std::vector<PlotMarker> drifted{{190, {&first}}, {490, {&second, &third}}};
        QCOMPARE(hover.tip_at(202, drifted), first_tip); // the pointer still
        QCOMPARE(hover.tip_at(206, drifted), first_tip); // within reach of where it found it
        // The reach is measured from 202, where the pointer found the marker, not from where the
        // marker is now: 206 is 4 px off and keeps the tip, 207 is 5 px off and ends it.
        QCOMPARE(hover.tip_at(207, drifted), QString());
        QCOMPARE(hover.tip_at(192, drifted), first_tip);
        // The first marker has drifted on while another has come within 1 px of the pointer. A
        // marker found under the pointer takes precedence over the remembered one.
        const std::vector<PlotMarker> another{{180, {&first}}, {193, {&fourth}}};
        QCOMPARE(hover.tip_at(192, another), marker_tip({0, {&fourth}}));
        hover.clear();
        QCOMPARE(hover.tip_at(187, {{190, {&first}}}), first_tip);
        hover.clear();
        QCOMPARE(hover.tip_at(187, {}), QString());
    }

    // The keys move the cursor a column, or to the first or the newest point shown; without a
    // cursor, Left and Right start from the last column.
    void cursor_keys_data()
    {
        QTest::addColumn<QList<PlotKey>>("keys");
        QTest::addColumn<qint64>("from_ms"); // the cursor's column is that of this time,
        QTest::addColumn<int>("columns");    // moved by so many
        QTest::newRow("End: the newest point") << QList{PlotKey::End} << start_ms << 0;
        // The window begins at start_ms + 1 - 60 s, so the reading exactly a minute old falls 1 ms
        // outside and the one 59 s old is the first shown.
        QTest::newRow("Home: the first shown")
            << QList{PlotKey::Home} << start_ms - 59 * second_ms << 0;
        QTest::newRow("End, Left") << QList{PlotKey::End, PlotKey::Left} << start_ms << -1;
        QTest::newRow("Home, Right, Right") << QList{PlotKey::Home, PlotKey::Right, PlotKey::Right}
                                            << start_ms - 59 * second_ms << 2;
        // Without a cursor the key starts at the last column and moves at once, so it ends one
        // column before it. The newest reading lies in the last column, which is why start_ms
        // serves as the reference.
        QTest::newRow("Left from none") << QList{PlotKey::Left} << start_ms << -1;
    }
    void cursor_keys()
    {
        QFETCH(QList<PlotKey>, keys);
        QFETCH(qint64, from_ms);
        QFETCH(int, columns);
        TrendSeries series;
        for (qint64 t = start_ms - 90 * second_ms; t <= start_ms; t += second_ms)
            series.add_value(t, 1);
        const std::vector<PlotTrace> traces{{"ld?", "", &series, Qt::blue}};
        PlotNavigation navigation;
        navigation.set_clock([] { return start_ms; });
        navigation.set_span(std::chrono::minutes(1));
        const TimeAxis axis =
            strips_time_axis(lay_out_strips({""}, QSizeF(640, 400), texts), navigation.window(), 1);
        // The rows count columns from the newest reading on the assumption that it lies in the
        // last one; this makes sure of it.
        QCOMPARE(axis.column_of(start_ms), axis.columns - 1);
        for (const PlotKey key : keys) {
            const PlotActionResult result = navigation.press_key(key, axis, traces);
            QVERIFY(result.taken && !result.window_changed);
        }
        // A column here covers about 60000 / 572 = 105 ms. The comparison is made in columns
        // because the cursor's time may be any moment within its column.
        QCOMPARE(axis.column_of(*navigation.cursor_ms()), axis.column_of(from_ms) + columns);
        // A key that is not taken has changed nothing here, and the result says so, which lets the
        // caller pass it on.
        QVERIFY(!navigation.press_key(PlotKey::Other, axis, traces).taken);
        QVERIFY(!navigation.press_key(PlotKey::Escape, axis, traces).taken); // live already
        QVERIFY(navigation.leave().taken == false); // the keys' cursor stays
        QVERIFY(navigation.cursor_ms());
    }

    // A drag zooms to the time dragged across, a short one does not; a pan drag moves the window
    // with the pointer; the wheel zooms about it; Escape goes back to live.
    void pointer_zooms_and_pans()
    {
        qint64 now_ms = start_ms;
        PlotNavigation navigation;
        navigation.set_clock([&] { return now_ms; });
        navigation.set_span(std::chrono::minutes(10));
        const auto live = navigation.window();
        // The axis runs from x 50 to 650 over ten minutes, so a pixel is a second. It maps the
        // pixels of one particular window; after each change of the window below, a new axis is
        // made before the next step.
        const TimeAxis axis{live.first, live.second, 50, 600, 600};

        navigation.press(100, false);
        // Two pixels show a band while the button is down, but on release they count as a click
        // and leave the window as it was.
        QVERIFY(navigation.move(102, 0, axis).taken);
        QCOMPARE(navigation.zoom_band(), std::optional(std::pair(100.0, 102.0)));
        PlotActionResult result = navigation.release(axis);
        QVERIFY(result.taken && !result.window_changed && !navigation.zoomed());
        QVERIFY(!navigation.release(axis).taken); // no drag under way

        navigation.press(100, false);
        navigation.move(700, 0, axis); // kept to the axis
        QCOMPARE(navigation.zoom_band(), std::optional(std::pair(100.0, 650.0)));
        result = navigation.release(axis);
        QVERIFY(result.window_changed && navigation.zoomed());
        const std::pair zoomed(axis.time_at(100), axis.time_at(650));
        QCOMPARE(navigation.window(), zoomed);
        // A zoomed window is held by its times, so the clock moving on by a minute leaves it
        // alone. The same minute shows up again after Escape.
        now_ms += minute_ms;
        QCOMPARE(navigation.window(), zoomed);
        QCOMPARE(navigation.status_text(),
                 QStringLiteral("zoomed: %1\u2013%2")
                     .arg(clock_time_text(zoomed.first), clock_time_text(zoomed.second)));

        const TimeAxis zoomed_axis{zoomed.first, zoomed.second, 50, 600, 600};
        // The second argument makes this a pan and not a zoom, which is why no band may appear.
        navigation.press(200, true);
        result = navigation.move(300, 1, zoomed_axis);
        QVERIFY(result.window_changed && !navigation.zoom_band());
        // Dragging to the right brings earlier times into view, so the shift is subtracted from
        // both ends and the width stays. A sixth of the 550 s shown is about 91.7 s.
        const qint64 moved_ms = std::llround(zoomed_axis.span_ms() / 6.0); // 100 of 600 pixels
        QCOMPARE(navigation.window(), std::pair(zoomed.first - moved_ms, zoomed.second - moved_ms));
        QCOMPARE(navigation.cursor_strip(), 1);
        navigation.release(zoomed_axis);

        const auto [pan_from, pan_to] = navigation.window();
        const TimeAxis panned_axis{pan_from, pan_to, 50, 600, 600};
        QVERIFY(!navigation.turn_wheel(0, 350, panned_axis).taken);
        // One step of the wheel leaves 0.8 of the width, here about 440 s of 550. The ends are
        // whole milliseconds, so both the width and the time under the pointer may be off by
        // rounding; hence the tolerance of 2 ms.
        QVERIFY(navigation.turn_wheel(1, 350, panned_axis).window_changed);
        const auto [wheel_from, wheel_to] = navigation.window();
        QVERIFY(std::abs(double(wheel_to - wheel_from) - 0.8 * double(pan_to - pan_from)) < 2);
        const TimeAxis wheel_axis{wheel_from, wheel_to, 50, 600, 600};
        QVERIFY(std::abs(wheel_axis.time_at(350) - panned_axis.time_at(350)) < 2);

        QVERIFY(navigation.press_key(PlotKey::Escape, wheel_axis, {}).window_changed);
        QVERIFY(!navigation.zoomed());
        // Back in the live view the window has the ten minutes set at the start, not the zoomed
        // width, and ends at the clock's present time, a minute later than before the zoom.
        QCOMPARE(navigation.window(), std::pair(now_ms + 1 - 10 * minute_ms, now_ms + 1));
        QVERIFY(navigation.cursor_ms());
        // Whether leave removes the cursor depends on who put it there: one set by moving the
        // pointer goes, one set by keys stays, as the test of the keys checks.
        QVERIFY(navigation.leave().taken); // the pointer's cursor goes with it
        QVERIFY(!navigation.cursor_ms());
    }

    // Paused, the window keeps its end as the clock moves on, and says so; it is no zoom.
    void paused_keeps_its_end()
    {
        qint64 now_ms = start_ms;
        PlotNavigation navigation;
        navigation.set_clock([&] { return now_ms; });
        navigation.set_span(std::chrono::minutes(1));
        // The first call stops the window; the second finds it paused already and reports that
        // nothing was done.
        QVERIFY(navigation.set_paused(true).taken);
        QVERIFY(!navigation.set_paused(true).taken);
        now_ms += minute_ms;
        QCOMPARE(navigation.window(), std::pair(start_ms + 1 - minute_ms, start_ms + 1));
        QCOMPARE(navigation.status_text(), QStringLiteral("Paused"));
        QVERIFY(!navigation.zoomed());
        navigation.set_paused(false);
        // Resuming does not go on from the old end: the window jumps to the clock's present time,
        // and the status text is empty again.
        QCOMPARE(navigation.window().second, now_ms + 1);
        QCOMPARE(navigation.status_text(), QString());
    }
};

// This main creates no application object. The tests manage without one because text sizes, clocks
// and plot sizes are handed in as plain values, with no font, window or event loop behind them.
QTEST_APPLESS_MAIN(TestPlotGeometry)
#include "test_plot_geometry.moc"
