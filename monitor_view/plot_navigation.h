#pragma once

#include "monitor_view/plot_strokes.h"
#include "trend/trend_view.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The spans the operator chooses from, ending now.
inline constexpr std::array<std::chrono::seconds, 4> trend_spans{
    std::chrono::minutes(1), std::chrono::minutes(10), std::chrono::hours(1),
    std::chrono::hours(24)};

// The keys the plot answers.
enum class PlotKey { Left, Right, Home, End, Escape, Other };

// What an action came to: whether the plot took it (else it is the widget's to handle), and
// whether the window of time shown moved or stopped being zoomed.
struct PlotActionResult {
    bool taken = true;
    bool window_changed = false;
};

// The plot's time and cursor as the operator moves them. The pointer, or Left, Right, Home and
// End, moves a cursor that reads each trace at its time; a drag zooms to the time dragged across,
// the wheel zooms about the pointer, a pan drag moves the window with the pointer, and Escape goes
// back to the live span. Zoomed, the window stays where it was put as the clock moves on.
// Positions are the widget's, on the time axis it is drawn with.
class PlotNavigation {
public:
    PlotNavigation();

    // Where "now" comes from: milliseconds since the epoch. By default the system clock.
    void set_clock(std::function<qint64()> now_ms) { now_ms_ = std::move(now_ms); }
    qint64 now_ms() const { return now_ms_(); }
    // [from_ms, to_ms) shown now.
    std::pair<qint64, qint64> window() const { return view_.window(now_ms()); }
    std::chrono::milliseconds span() const { return view_.span(); }
    bool paused() const { return view_.paused(); }
    bool zoomed() const { return view_.zoomed(); }
    // "zoomed: 14:02:10–14:05:40", "Paused" or nothing.
    QString status_text() const;

    // The live span, shown at once: a zoomed view goes back to it.
    PlotActionResult set_span(std::chrono::seconds span);
    // Paused, the window keeps its end while points keep coming; resumed, it ends now again.
    PlotActionResult set_paused(bool pause);
    PlotActionResult zoom_to(qint64 from_ms, qint64 to_ms);
    PlotActionResult back_to_live();

    // The main button pressed at x: a zoom drag begins, or with `pan` a pan.
    void press(double x, bool pan);
    // The pointer at x over the strip of index `strip`: the cursor follows it, and a drag.
    PlotActionResult move(double x, int strip, const TimeAxis& axis);
    // The main button let go: a drag wide enough zooms to the time it went across.
    PlotActionResult release(const TimeAxis& axis);
    // The pointer gone: so is the cursor it put, unless a drag is under way.
    PlotActionResult leave();
    // The wheel turned by `notches` over x, away from the operator when positive: zooms in.
    PlotActionResult turn_wheel(double notches, double x, const TimeAxis& axis);
    PlotActionResult press_key(PlotKey key, const TimeAxis& axis,
                               const std::vector<PlotTrace>& traces);

    std::optional<qint64> cursor_ms() const { return cursor_ms_; }
    // The strip whose traces the cursor's label reads.
    int cursor_strip() const { return cursor_strip_; }
    // From and to x of a zoom drag under way, once it has a width.
    std::optional<std::pair<double, double>> zoom_band() const;
    // "Cursor at 14:03:05: lht? 31.5 °C, te? 25 °C", after the status if any; without a cursor,
    // the status alone.
    QString cursor_description(const std::vector<PlotTrace>& traces, const TimeAxis& axis) const;

private:
    // Applies `change` to the view; tells whether the window shown moved.
    PlotActionResult change_view(const std::function<void()>& change);
    // The cursor on the column `column` of the axis, kept within it.
    void put_cursor(const TimeAxis& axis, int column);

    TrendView view_;
    std::function<qint64()> now_ms_;
    std::optional<qint64> cursor_ms_;
    int cursor_strip_ = 0;
    bool cursor_from_pointer_ = false; // then it goes when the pointer leaves; the keys' stays
    // A drag under way: where it began, where it is, and the window shown when it began.
    struct Drag {
        double from_x = 0;
        double to_x = 0;
        bool pan = false;
        std::pair<qint64, qint64> window;
    };
    std::optional<Drag> drag_;
};

// What the cursor reads of a trace at its column: "lht? 31.5 °C", or "lht? no value".
QString cursor_line(const PlotTrace& trace, const TimeAxis& axis, qint64 cursor_ms);
// The first and the newest point shown in [from_ms, to_ms), of all traces.
std::optional<qint64> first_time_shown(const std::vector<PlotTrace>& traces,
                                       std::pair<qint64, qint64> window);
std::optional<qint64> newest_time_shown(const std::vector<PlotTrace>& traces,
                                        std::pair<qint64, qint64> window);
