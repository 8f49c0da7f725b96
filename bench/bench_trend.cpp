// The Monitor's trend, first as six queries polled once a second for a day, then at its heaviest:
// eighteen queries polled every 0.2 s for a day. The cost of storing a reading, the memory the
// day takes, the paint of the plot showing it, the steps of questioning it (the cursor, a zoom, a
// pan), and the readouts' statistics over the span shown.

#include "bench_common.h"
#include "console/theme.h"
#include "monitor/trend_plot.h"
#include "saving/plot_data.h"
#include "trend/trend_reduction.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QWheelEvent>

#include <array>
#include <cmath>
#include <functional>
#include <malloc.h>
#include <memory>
#include <numbers>

namespace {

constexpr qint64 kDayMs = 24 * 3'600'000;
constexpr int kRepaints = 300;

struct Query {
    const char* name;
    const char* unit;
    double level;
    double drift; // amplitude of a slow swing over the day
    double noise;
};

// What the controller's queries read: temperatures, currents, a frequency, states and settings,
// powers and voltages. The lighter load polls the first six.
constexpr std::array<Query, 18> kQueriesPolled{{
    {"lht?", "°C", 31.5, 0.8, 0.05},
    {"te?", "°C", 25.0, 0.3, 0.05},
    {"ldtemp?", "°C", 24.0, 0.5, 0.1},
    {"ld?", "", 1.0, 0.0, 0.0},
    {"lc?", "mA", 120.0, 2.0, 0.3},
    {"f?", "Hz", 1000.0, 0.0, 0.4},
    {"ts?", "°C", 35.0, 0.2, 0.05},
    {"tl?", "°C", 40.0, 0.2, 0.05},
    {"tm?", "°C", 30.0, 0.2, 0.05},
    {"ldtec?", "°C", 22.1, 0.4, 0.1},
    {"cw?", "", 0.0, 0.0, 0.0},
    {"tune?", "", 512.0, 0.0, 0.0},
    {"cwl?", "%", 50.0, 0.0, 0.0},
    {"ldc?", "mA", 95.0, 1.5, 0.3},
    {"lp?", "mW", 250.0, 5.0, 1.0},
    {"pd?", "mW", 12.0, 0.3, 0.05},
    {"lv?", "V", 1.9, 0.02, 0.01},
    {"hv?", "V", 3.3, 0.01, 0.01},
}};

// One poll of the first series.size() queries at time_ms: one-decimal readings, a failed poll now
// and then, and the laser off for a quarter of an hour around midday.
void add_round(std::vector<TrendSeries>& series, qint64 start_ms, qint64 time_ms,
               QRandomGenerator& random)
{
    const double phase = 2 * std::numbers::pi * double(time_ms - start_ms) / double(kDayMs);
    const bool laser_off = std::abs(time_ms - start_ms - kDayMs / 2) < 450'000;
    for (std::size_t q = 0; q < series.size(); ++q) {
        if (random.bounded(20000) == 0) {
            series[q].add_gap(time_ms);
            continue;
        }
        const Query& query = kQueriesPolled[q];
        double value = query.level + query.drift * std::sin(phase + double(q)) +
                       query.noise * (random.generateDouble() * 2 - 1);
        if (laser_off && q == 3)
            value = 0;
        series[q].add_value(time_ms, std::round(value * 10) / 10);
    }
}

// Polls every poll_ms over [from_ms, to_ms), with the day's swing counted from start_ms.
void poll_over(std::vector<TrendSeries>& series, qint64 start_ms, qint64 from_ms, qint64 to_ms,
               qint64 poll_ms, QRandomGenerator& random)
{
    for (qint64 t = from_ms; t < to_ms; t += poll_ms)
        add_round(series, start_ms, t, random);
}

qsizetype points_of(const std::vector<TrendSeries>& series)
{
    qsizetype points = 0;
    for (const TrendSeries& one : series)
        points += one.size();
    return points;
}

// A plot of the series, as the Monitor lays it out, its clock stopped at the newest point, high
// enough for each strip to have its least height and no less than 400 pixels.
std::unique_ptr<TrendPlot> plot_of(const std::vector<TrendSeries>& series)
{
    auto plot = std::make_unique<TrendPlot>();
    std::vector<PlotTrace> traces;
    for (std::size_t q = 0; q < series.size(); ++q) {
        traces.push_back({QString::fromLatin1(kQueriesPolled[q].name),
                          QString::fromUtf8(kQueriesPolled[q].unit), &series[q],
                          plot->trace_colour(int(q))});
    }
    plot->set_traces(std::move(traces));
    const qint64 now_ms = series.front().last_time_ms();
    plot->set_clock([now_ms] { return now_ms; });
    plot->resize(1280, std::max(400, plot->height_for_strips(int(plot->lay_out().size()))));
    plot->show();
    QCoreApplication::processEvents();
    return plot;
}

// The time of `count` steps, each the given change followed by the repaint it causes.
std::vector<double> timed_steps(TrendPlot& plot, int count, const std::function<void(int)>& step)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        step(i);
        plot.repaint();
        times.push_back(ms_since(start));
    }
    return times;
}

// The pointer over the plot at x, in the middle of its top strip.
void move_pointer(TrendPlot& plot, double x, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers modifiers)
{
    const QPointF at(x, plot.lay_out().front().area.center().y());
    QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, buttons, modifiers);
    QCoreApplication::sendEvent(&plot, &move);
}

// The cursor moved by the pointer to a new place.
void cursor_step(TrendPlot& plot, int i)
{
    const QRectF area = plot.lay_out().front().area;
    move_pointer(plot, area.left() + std::fmod(i * 7.3, area.width()), Qt::NoButton,
                 Qt::NoModifier);
}

// A notch of the wheel, in on even steps and out on odd ones, at a place across the plot.
void zoom_step(TrendPlot& plot, int i)
{
    const QRectF area = plot.lay_out().front().area;
    const QPointF at(area.left() + area.width() * (0.2 + 0.6 * ((i * 37) % 100) / 100.0),
                     area.center().y());
    QWheelEvent wheel(at, plot.mapToGlobal(at), QPoint(), QPoint(0, i % 2 ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&plot, &wheel);
}

// A Shift-drag of 40 pixels, to the right on even steps and back on odd ones.
void pan_step(TrendPlot& plot, int i)
{
    const QRectF area = plot.lay_out().front().area;
    const QPointF from(area.center().x(), area.center().y());
    const QPointF to = from + QPointF(i % 2 ? -40 : 40, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, plot.mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&plot, &press);
    move_pointer(plot, to.x(), Qt::LeftButton, Qt::ShiftModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, plot.mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&plot, &release);
}

// Paints of each span, the widest one against its targets.
void print_paints(TrendPlot& plot, const std::vector<TrendSeries>& series, const QString& of)
{
    for (const auto span : trend_spans) {
        plot.set_span(span);
        const std::vector<double> paints = timed_steps(plot, kRepaints, [](int) {});
        const bool day = span == trend_spans.back();
        const auto [from_ms, to_ms] = plot.view_window();
        qsizetype values = 0;
        for (const TrendSeries& one : series)
            values += span_statistics(one, from_ms, to_ms).count;
        const QString shown = QStringLiteral("paint %1x%2, %3, %4 s, %5 values")
                                  .arg(plot.width())
                                  .arg(plot.height())
                                  .arg(of)
                                  .arg(span.count())
                                  .arg(values);
        print_row(shown + QStringLiteral(": median"), median(paints), "ms", day ? "<= 10 ms" : "");
        print_row(shown + QStringLiteral(": 99th percentile"), percentile(paints, 0.99), "ms",
                  day ? "<= 16 ms" : "");
    }
}

// This process's resident memory, once the memory freed before is given back, so that what comes
// after does not reuse it unseen.
double resident_mib_trimmed()
{
    malloc_trim(0);
    return resident_mib();
}

// Memory added by the series, a point's share of it.
void print_memory(double rss_before, double rss_after, const std::vector<TrendSeries>& series,
                  const QString& of)
{
    const double points = double(points_of(series));
    print_row(QStringLiteral("resident memory added by %1").arg(of), rss_after - rss_before, "MiB",
              "");
    print_row(QStringLiteral("resident memory a point, %1").arg(of),
              (rss_after - rss_before) * 1024 * 1024 / points, "B", "<= 10 B");
    std::printf("    (%.2f MiB before, %.2f MiB after; %.0f points, %lld a query)\n", rss_before,
                rss_after, points, static_cast<long long>(series.front().size()));
}

// Six queries polled once a second: adding readings, also while the oldest go, the day's memory,
// the paint of each span, the cursor, zoom and pan over the day, event markers, and the export.
void six_queries_at_1_hz(qint64 start_ms)
{
    constexpr int kQueries = 6;
    constexpr qint64 kPollMs = 1000;
    QRandomGenerator random(7);

    // A day into fresh series, then a second day, during which the oldest points go.
    const double rss_before = resident_mib_trimmed();
    auto series = std::make_unique<std::vector<TrendSeries>>(kQueries);
    auto start = Clock::now();
    poll_over(*series, start_ms, start_ms, start_ms + kDayMs, kPollMs, random);
    const double first_day_ms = ms_since(start);
    const double rss_day = resident_mib();
    auto spare = std::make_unique<std::vector<TrendSeries>>(kQueries);
    poll_over(*spare, start_ms - kDayMs, start_ms - kDayMs, start_ms, kPollMs, random);
    start = Clock::now();
    poll_over(*spare, start_ms - kDayMs, start_ms, start_ms + kDayMs, kPollMs, random);
    const double second_day_ms = ms_since(start);
    spare.reset();
    const double readings = double(points_of(*series));
    print_row("adding a reading, amortized (first day)", first_day_ms * 1000 / readings, "µs",
              "<= 50 µs");
    print_row("adding a reading, amortized (second day, oldest dropped)",
              second_day_ms * 1000 / readings, "µs", "<= 50 µs");
    print_row("resident memory added by 24 h of 6 queries at 1 Hz", rss_day - rss_before, "MiB",
              "<= 25 MiB");
    std::printf("    (%.2f MiB before, %.2f MiB after; %lld points a query)\n", rss_before, rss_day,
                static_cast<long long>(series->front().size()));

    const auto plot = plot_of(*series);
    print_paints(*plot, *series, QStringLiteral("6 traces at 1 Hz"));
    plot->set_span(trend_spans.back());
    const std::vector<double> cursor_steps =
        timed_steps(*plot, kRepaints, [&](int i) { cursor_step(*plot, i); });
    print_row("paint 1280x400, 24 h, the cursor moving: median", median(cursor_steps), "ms",
              "<= 10 ms");
    const std::vector<double> steps = timed_steps(*plot, kRepaints, [&](int i) {
        if (i % 3 == 2)
            pan_step(*plot, i / 3);
        else
            zoom_step(*plot, i);
    });
    print_row("zoom or pan step over 24 h of 6 traces: 99th percentile", percentile(steps, 0.99),
              "ms", "<= 16 ms");
    plot->back_to_live();

    // A day with an event every ten minutes: the polls stopped and started, alarms.
    const auto [day_from, day_to] = plot->view_window();
    std::vector<PlotEvent> events;
    for (qint64 t = day_from; t < day_to; t += 10 * 60'000)
        events.push_back({t, QStringLiteral("Polling started")});
    plot->set_events(std::move(events));
    const std::vector<double> marked_paints = timed_steps(*plot, kRepaints, [](int) {});
    print_row("paint 1280x400, 24 h with 144 event markers: median", median(marked_paints), "ms",
              "<= 10 ms");

    // Export data… of the whole day: the window's thread copies the series, the save's thread
    // makes the CSV from the copy.
    start = Clock::now();
    std::vector<ExportedTrace> exported;
    for (const PlotTrace& trace : plot->plotted_traces())
        exported.push_back({trace.query, trace.unit, *trace.series});
    const double copy_ms = ms_since(start);
    start = Clock::now();
    const QByteArray csv = plot_data_csv(exported, {}, day_from, day_to);
    const double csv_ms = ms_since(start);
    print_row("export data of 24 h, 6 traces: the window's thread held", copy_ms, "ms", "");
    print_row("export data of 24 h, 6 traces: the CSV made, on the save's thread", csv_ms, "ms",
              "");
    std::printf("    (%.1f MB, %lld rows)\n", double(csv.size()) / 1e6,
                static_cast<long long>(csv.count('\n')));
}

// Eighteen queries polled every 0.2 s, the fastest the Monitor polls: the day's memory, the paint
// of each span, a step of the cursor, of a zoom and of a pan over the day, the same day of six of
// them, and a readout's statistics over the day shown.
void eighteen_queries_at_5_hz(qint64 start_ms)
{
    constexpr qint64 kPollMs = 200;
    QRandomGenerator random(11);
    const double rss_before = resident_mib_trimmed();
    auto series = std::make_unique<std::vector<TrendSeries>>(kQueriesPolled.size());
    const auto start = Clock::now();
    poll_over(*series, start_ms, start_ms, start_ms + kDayMs, kPollMs, random);
    const double day_ms = ms_since(start);
    const double rss_day = resident_mib();
    print_row("adding a reading, amortized (18 queries at 0.2 s)",
              day_ms * 1000 / double(points_of(*series)), "µs", "<= 50 µs");
    print_memory(rss_before, rss_day, *series, QStringLiteral("24 h of 18 queries at 0.2 s"));

    auto plot = plot_of(*series);
    print_paints(*plot, *series, QStringLiteral("18 traces at 0.2 s"));
    plot->set_span(trend_spans.back());
    const std::vector<double> cursor_steps =
        timed_steps(*plot, kRepaints, [&](int i) { cursor_step(*plot, i); });
    print_row("cursor step over 24 h of 18 traces: 99th percentile", percentile(cursor_steps, 0.99),
              "ms", "<= 16 ms");
    plot->back_to_live();
    const std::vector<double> zoom_steps =
        timed_steps(*plot, kRepaints, [&](int i) { zoom_step(*plot, i); });
    print_row("zoom step over 24 h of 18 traces: 99th percentile", percentile(zoom_steps, 0.99),
              "ms", "<= 16 ms");
    // Panned back and forth across the middle 12 h of the day.
    const auto [day_from, day_to] = plot->view_window();
    plot->zoom_to(day_from + kDayMs / 4, day_to - kDayMs / 4);
    const std::vector<double> pan_steps =
        timed_steps(*plot, kRepaints, [&](int i) { pan_step(*plot, i); });
    print_row("pan step over 12 h of 18 traces: 99th percentile", percentile(pan_steps, 0.99), "ms",
              "<= 16 ms");
    plot->back_to_live();

    // Each readout's statistics over the span shown, as the Monitor takes them every tick.
    std::vector<double> statistics_us;
    for (int round = 0; round < 100; ++round) {
        for (const TrendSeries& one : *series) {
            const auto took = Clock::now();
            span_statistics(one, day_from, day_to);
            statistics_us.push_back(ms_since(took) * 1000);
        }
    }
    print_row("statistics of 24 h at 0.2 s, one readout: median", median(statistics_us), "µs", "");
    print_row("statistics of 24 h at 0.2 s, one readout: 99th percentile",
              percentile(statistics_us, 0.99), "µs", "");
    plot.reset();

    series->resize(6);
    const auto six = plot_of(*series);
    six->set_span(trend_spans.back());
    const std::vector<double> paints = timed_steps(*six, kRepaints, [](int) {});
    const QString shown =
        QStringLiteral("paint %1x%2, 6 traces at 0.2 s, 24 h").arg(six->width()).arg(six->height());
    print_row(shown + QStringLiteral(": median"), median(paints), "ms", "<= 10 ms");
    print_row(shown + QStringLiteral(": 99th percentile"), percentile(paints, 0.99), "ms",
              "<= 16 ms");
}

} // namespace

int main(int argc, char* argv[])
{
    use_offscreen_screen();
    QApplication app(argc, argv);
    apply_theme(app, QStringLiteral("quellwave"));
    const qint64 start_ms = QDateTime::currentMSecsSinceEpoch() - kDayMs;
    six_queries_at_1_hz(start_ms);
    eighteen_queries_at_5_hz(start_ms);
    return 0;
}
