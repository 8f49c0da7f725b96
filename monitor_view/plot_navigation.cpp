/*
 * Keeps the window of time, the cursor and the drag under way, and changes them as the operator
 * acts. Zooms, pans, spans and the return to live go through change_view, which compares the
 * window before and after; pausing goes to the view directly. A drag runs from press through move
 * to release, and only release turns a zoom drag into a new window. The cursor is held as a time,
 * not a position, and is converted with the axis given in each call.
 */
#include "monitor_view/plot_navigation.h"

#include "monitor_view/plot_axes.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A drag shorter than this is a click, not a zoom.
constexpr double least_drag = 4;
// One notch of the wheel narrows the window to this much of its width.
constexpr double wheel_zoom = 0.8;

} // namespace

PlotNavigation::PlotNavigation()
    : now_ms_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

QString PlotNavigation::status_text() const
{
    if (zoomed()) {
        const auto [from_ms, to_ms] = window();
        return QStringLiteral("zoomed: %1\u2013%2")
            .arg(clock_time_text(from_ms), clock_time_text(to_ms));
    }
    return paused() ? QStringLiteral("Paused") : QString();
}

PlotActionResult PlotNavigation::change_view(const std::function<void()>& change)
{
    const auto before = window();
    const bool was_zoomed = zoomed();
    change();
    // Zoomed is compared as well, since a view can stop being zoomed while its window stays the
    // same. Callers that use up the input even without a change set taken themselves.
    const bool changed = window() != before || zoomed() != was_zoomed;
    return {changed, changed};
}

PlotActionResult PlotNavigation::set_span(std::chrono::seconds span)
{
    return change_view([&] {
        // A span below one second is raised to one. Both calls sit in one change, so the result
        // covers their joint effect.
        view_.set_span(std::max(span, std::chrono::seconds(1)));
        view_.back_to_live();
    });
}

PlotActionResult PlotNavigation::set_paused(bool pause)
{
    if (pause == paused())
        return {false, false};
    // The window's end is exclusive, so the last millisecond shown is the one before it.
    view_.set_paused(pause, window().second - 1);
    return {true, false};
}

PlotActionResult PlotNavigation::zoom_to(qint64 from_ms, qint64 to_ms)
{
    return change_view([&] { view_.zoom_to(from_ms, to_ms, now_ms()); });
}

PlotActionResult PlotNavigation::back_to_live()
{
    return change_view([&] { view_.back_to_live(); });
}

void PlotNavigation::put_cursor(const TimeAxis& axis, int column)
{
    // Stores the first millisecond of the column, so the cursor stays on its time while the axis
    // moves on. Columns outside the axis land on its first or last.
    cursor_ms_ = axis.column_window(std::clamp(column, 0, axis.columns - 1)).first;
}

void PlotNavigation::press(double x, bool pan)
{
    // Both ends start at x, so a press without a move has no width. The window is kept as it was
    // now, for a pan to be measured from.
    drag_ = Drag{x, x, pan, window()};
}

PlotActionResult PlotNavigation::move(double x, int strip, const TimeAxis& axis)
{
    PlotActionResult result;
    if (drag_ && drag_->pan) {
        // Measured from the press rather than the last move, so rounding does not add up. On an
        // axis 600 wide that spans 60000 ms, a drag from 300 to 200 shifts the window 10000 ms
        // later.
        const qint64 moved_ms =
            qint64(std::llround((drag_->from_x - x) / axis.width * double(axis.span_ms())));
        result = change_view([&] {
            view_.zoom_to(drag_->window.first + moved_ms, drag_->window.second + moved_ms,
                          now_ms());
        });
    } else if (drag_) {
        // The pointer may leave the plot during a drag; the end of the zoom stays on the axis.
        drag_->to_x = std::clamp(x, axis.left, axis.left + axis.width);
    }
    cursor_from_pointer_ = true;
    cursor_strip_ = strip;
    put_cursor(axis, axis.column_at(x));
    result.taken = true;
    return result;
}

PlotActionResult PlotNavigation::release(const TimeAxis& axis)
{
    if (!drag_)
        return {false, false};
    // Copied and cleared first, so the drag is over whether or not it leads to a zoom. A plain
    // click is taken too, but leaves the window alone.
    const Drag done = *drag_;
    drag_.reset();
    PlotActionResult result;
    if (!done.pan && std::abs(done.to_x - done.from_x) >= least_drag)
        result = zoom_to(axis.time_at(done.from_x), axis.time_at(done.to_x));
    result.taken = true;
    return result;
}

PlotActionResult PlotNavigation::leave()
{
    // A cursor moved by the keys stays when the pointer goes.
    if (!cursor_from_pointer_ || drag_)
        return {false, false};
    cursor_ms_.reset();
    return {true, false};
}

PlotActionResult PlotNavigation::turn_wheel(double notches, double x, const TimeAxis& axis)
{
    if (notches == 0)
        return {false, false};
    const qint64 anchor_ms = axis.time_at(x);
    // Two notches forward leave 0.8 * 0.8 = 0.64 of the width; one notch back gives 1 / 0.8 = 1.25
    // times the width.
    PlotActionResult result =
        change_view([&] { view_.zoom_around(anchor_ms, std::pow(wheel_zoom, notches), now_ms()); });
    result.taken = true;
    return result;
}

PlotActionResult PlotNavigation::press_key(PlotKey key, const TimeAxis& axis,
                                           const std::vector<PlotTrace>& traces)
{
    // Without a cursor the keys start from the right edge: Left goes to the column before the
    // last, Right to the last.
    const int column = cursor_ms_ ? axis.column_of(*cursor_ms_) : axis.columns - 1;
    switch (key) {
    case PlotKey::Left:
    case PlotKey::Right:
        cursor_from_pointer_ = false;
        put_cursor(axis, column + (key == PlotKey::Left ? -1 : 1));
        return {};
    case PlotKey::Home:
    case PlotKey::End: {
        cursor_from_pointer_ = false;
        const auto window = std::pair(axis.from_ms, axis.to_ms);
        // With no point in the window the cursor keeps its place.
        if (const auto time = key == PlotKey::Home ? first_time_shown(traces, window)
                                                   : newest_time_shown(traces, window))
            put_cursor(axis, axis.column_of(*time));
        return {};
    }
    case PlotKey::Escape:
        // Without a zoom or a drag, Escape is not taken and remains for the widget. Dropping a
        // drag counts as taken even though the window may not change.
        if (zoomed() || drag_) {
            drag_.reset();
            PlotActionResult result = back_to_live();
            result.taken = true;
            return result;
        }
        break;
    case PlotKey::Other:
        break;
    }
    return {false, false};
}

std::optional<std::pair<double, double>> PlotNavigation::zoom_band() const
{
    // Shows from the first pixel of movement, even while the drag is still too short to zoom. The
    // ends come in drag order, so the first may be the larger.
    if (!drag_ || drag_->pan || drag_->to_x == drag_->from_x)
        return std::nullopt;
    return std::pair(drag_->from_x, drag_->to_x);
}

QString PlotNavigation::cursor_description(const std::vector<PlotTrace>& traces,
                                           const TimeAxis& axis) const
{
    if (!cursor_ms_)
        return status_text();
    QStringList values;
    for (const PlotTrace& trace : traces)
        values.append(cursor_line(trace, axis, *cursor_ms_));
    QString text = QStringLiteral("Cursor at %1: %2")
                       .arg(clock_time_text(*cursor_ms_), values.join(QStringLiteral(", ")));
    const QString status = status_text();
    return status.isEmpty() ? text : status + QStringLiteral("; ") + text;
}

QString cursor_line(const PlotTrace& trace, const TimeAxis& axis, qint64 cursor_ms)
{
    // Reads over the whole time of the cursor's column rather than a single millisecond. A trace
    // without a series and a column without a reading both end up as "no value".
    const auto reading = trace.series
                             ? cursor_reading(*trace.series, axis.from_ms,
                                              axis.column_window(axis.column_of(cursor_ms)))
                             : std::nullopt;
    return trace.query + u' ' +
           (reading ? cursor_reading_text(*reading, trace.unit) : QStringLiteral("no value"));
}

std::optional<qint64> first_time_shown(const std::vector<PlotTrace>& traces,
                                       std::pair<qint64, qint64> window)
{
    const auto [from_ms, to_ms] = window;
    std::optional<qint64> first;
    for (const PlotTrace& trace : traces) {
        const auto time = trace.series ? trace.series->first_time_from(from_ms) : std::nullopt;
        // The first point from from_ms on may lie beyond the window, so its end is checked here.
        if (time && *time < to_ms)
            first = std::min(*time, first.value_or(*time));
    }
    return first;
}

std::optional<qint64> newest_time_shown(const std::vector<PlotTrace>& traces,
                                        std::pair<qint64, qint64> window)
{
    const auto [from_ms, to_ms] = window;
    std::optional<qint64> newest;
    for (const PlotTrace& trace : traces) {
        const auto point = trace.series ? trace.series->point_before(to_ms) : std::nullopt;
        // Likewise the last point before to_ms may be older than the window.
        if (point && point->time_ms >= from_ms)
            newest = std::max(point->time_ms, newest.value_or(point->time_ms));
    }
    return newest;
}
