// The Monitor's trend at its heaviest: six queries polled once a second for a day. The cost of
// storing a reading, the memory the day takes, and the paint of a 1280 by 400 plot showing it all.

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
#include <memory>
#include <numbers>

namespace {

constexpr int kQueries = 6;
constexpr qint64 kDayMs = 24 * 3'600'000;
constexpr qint64 kPollMs = 1000;

struct Query {
    const char* name;
    const char* unit;
    double level;
    double drift; // amplitude of a slow swing over the day
    double noise;
};

// What the controller's queries read: temperatures, a current, a frequency and a state.
constexpr std::array<Query, kQueries> kQueriesPolled{{
    {"lht?", "°C", 31.5, 0.8, 0.05},
    {"te?", "°C", 25.0, 0.3, 0.05},
    {"ldtemp?", "°C", 24.0, 0.5, 0.1},
    {"ld?", "", 1.0, 0.0, 0.0},
    {"lc?", "mA", 120.0, 2.0, 0.3},
    {"f?", "Hz", 1000.0, 0.0, 0.4},
}};

// One poll of every query at time_ms: one-decimal readings, a failed poll now and then, and the
// laser off for a quarter of an hour around midday.
void poll(std::array<TrendSeries, kQueries>& series, qint64 start_ms, qint64 time_ms,
          QRandomGenerator& random)
{
    const double phase = 2 * std::numbers::pi * double(time_ms - start_ms) / double(kDayMs);
    const bool laser_off = std::abs(time_ms - start_ms - kDayMs / 2) < 450'000;
    for (int q = 0; q < kQueries; ++q) {
        if (random.bounded(20000) == 0) {
            series[q].add_gap(time_ms);
            continue;
        }
        const Query& query = kQueriesPolled[q];
        double value = query.level + query.drift * std::sin(phase + q) +
                       query.noise * (random.generateDouble() * 2 - 1);
        if (laser_off && q == 3)
            value = 0;
        series[q].add_value(time_ms, std::round(value * 10) / 10);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    use_offscreen_screen();
    QApplication app(argc, argv);
    apply_theme(app, QStringLiteral("quellwave"));
    QRandomGenerator random(7);
    const qint64 start_ms = QDateTime::currentMSecsSinceEpoch() - kDayMs;
    const qint64 polls_per_day = kDayMs / kPollMs;

    // A day into fresh series, then a second day, during which the oldest points go.
    const double rss_before = resident_mib();
    auto series = std::make_unique<std::array<TrendSeries, kQueries>>();
    auto start = Clock::now();
    for (qint64 i = 0; i < polls_per_day; ++i)
        poll(*series, start_ms, start_ms + i * kPollMs, random);
    const double first_day_ms = ms_since(start);
    const double rss_day = resident_mib();
    auto spare = std::make_unique<std::array<TrendSeries, kQueries>>();
    for (qint64 i = 0; i < polls_per_day; ++i)
        poll(*spare, start_ms - kDayMs, start_ms + (i - polls_per_day) * kPollMs, random);
    start = Clock::now();
    for (qint64 i = 0; i < polls_per_day; ++i)
        poll(*spare, start_ms - kDayMs, start_ms + i * kPollMs, random);
    const double second_day_ms = ms_since(start);
    spare.reset();
    const double readings = double(polls_per_day * kQueries);
    print_row("adding a reading, amortized (first day)", first_day_ms * 1000 / readings, "µs",
              "<= 50 µs");
    print_row("adding a reading, amortized (second day, oldest dropped)",
              second_day_ms * 1000 / readings, "µs", "<= 50 µs");
    print_row("resident memory added by 24 h of 6 queries at 1 Hz", rss_day - rss_before, "MiB",
              "<= 25 MiB");
    std::printf("    (%.2f MiB before, %.2f MiB after; %lld points a query)\n", rss_before, rss_day,
                static_cast<long long>((*series)[0].size()));

    TrendPlot plot;
    std::vector<PlotTrace> traces;
    for (int q = 0; q < kQueries; ++q) {
        traces.push_back({QString::fromLatin1(kQueriesPolled[q].name),
                          QString::fromUtf8(kQueriesPolled[q].unit), &(*series)[q],
                          plot.trace_colour(q)});
    }
    plot.set_traces(std::move(traces));
    const qint64 now_ms = (*series)[0].last_time_ms();
    plot.set_clock([now_ms] { return now_ms; });
    plot.resize(1280, 400);
    plot.show();
    QCoreApplication::processEvents();
    for (const auto span : trend_spans) {
        plot.set_span(span);
        std::vector<double> paints;
        for (int i = 0; i < 300; ++i) {
            start = Clock::now();
            plot.repaint();
            paints.push_back(ms_since(start));
        }
        const bool day = span == trend_spans.back();
        const auto [from_ms, to_ms] = plot.view_window();
        qsizetype points = 0;
        for (const TrendSeries& one : *series)
            points += span_statistics(one, from_ms, to_ms).count;
        const QString shown = QStringLiteral("%1 s, %2 values").arg(span.count()).arg(points);
        print_row(QStringLiteral("paint 1280x400, %1: median").arg(shown), median(paints), "ms",
                  day ? "<= 10 ms" : "");
        print_row(QStringLiteral("paint 1280x400, %1: 99th percentile").arg(shown),
                  percentile(paints, 0.99), "ms", day ? "<= 16 ms" : "");
    }

    // The day questioned: the pointer moving the cursor across it, one repaint a move.
    plot.set_span(trend_spans.back());
    const QRectF area = plot.lay_out().front().area;
    auto move_to = [&](double x, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        const QPointF at(x, area.center().y());
        QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, buttons,
                         modifiers);
        QCoreApplication::sendEvent(&plot, &move);
    };
    std::vector<double> cursor_paints;
    for (int i = 0; i < 300; ++i) {
        move_to(area.left() + std::fmod(i * 7.3, area.width()), Qt::NoButton, Qt::NoModifier);
        start = Clock::now();
        plot.repaint();
        cursor_paints.push_back(ms_since(start));
    }
    print_row("paint 1280x400, 24 h, the cursor moving: median", median(cursor_paints), "ms",
              "<= 10 ms");

    // Zoom and pan steps: a notch of the wheel in or out, or a step of a Shift-drag, each with
    // the repaint it causes.
    std::vector<double> steps;
    for (int i = 0; i < 300; ++i) {
        const QPointF at(area.left() + area.width() * (0.2 + 0.6 * ((i * 37) % 100) / 100.0),
                         area.center().y());
        start = Clock::now();
        if (i % 3 == 2) {
            QMouseEvent press(QEvent::MouseButtonPress, at, plot.mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::ShiftModifier);
            QCoreApplication::sendEvent(&plot, &press);
            move_to(at.x() + 40, Qt::LeftButton, Qt::ShiftModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at + QPointF(40, 0),
                                plot.mapToGlobal(at + QPointF(40, 0)), Qt::LeftButton, Qt::NoButton,
                                Qt::ShiftModifier);
            QCoreApplication::sendEvent(&plot, &release);
        } else {
            QWheelEvent wheel(at, plot.mapToGlobal(at), QPoint(), QPoint(0, i % 3 ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&plot, &wheel);
        }
        plot.repaint();
        steps.push_back(ms_since(start));
    }
    print_row("zoom or pan step over 24 h of 6 traces: 99th percentile", percentile(steps, 0.99),
              "ms", "<= 16 ms");
    plot.back_to_live();

    // A day with an event every ten minutes: the polls stopped and started, alarms.
    std::vector<PlotEvent> events;
    for (qint64 t = now_ms - kDayMs; t < now_ms; t += 10 * 60'000)
        events.push_back({t, QStringLiteral("Polling started")});
    plot.set_events(std::move(events));
    std::vector<double> marked_paints;
    for (int i = 0; i < 300; ++i) {
        start = Clock::now();
        plot.repaint();
        marked_paints.push_back(ms_since(start));
    }
    print_row("paint 1280x400, 24 h with 144 event markers: median", median(marked_paints), "ms",
              "<= 10 ms");

    // Export data… of the whole day: the window's thread copies the series, the save's thread
    // makes the CSV from the copy.
    start = Clock::now();
    std::vector<ExportedTrace> exported;
    for (const PlotTrace& trace : plot.plotted_traces())
        exported.push_back({trace.query, trace.unit, *trace.series});
    const double copy_ms = ms_since(start);
    start = Clock::now();
    const auto [day_from, day_to] = plot.view_window();
    const QByteArray csv = plot_data_csv(exported, {}, day_from, day_to);
    const double csv_ms = ms_since(start);
    print_row("export data of 24 h, 6 traces: the window's thread held", copy_ms, "ms", "");
    print_row("export data of 24 h, 6 traces: the CSV made, on the save's thread", csv_ms, "ms",
              "");
    std::printf("    (%.1f MB, %lld rows)\n", double(csv.size()) / 1e6,
                static_cast<long long>(csv.count('\n')));
    return 0;
}
