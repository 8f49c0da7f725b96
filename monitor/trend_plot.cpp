/*
 * Plots readings over time in strips, one per unit, on a shared time axis, with a cursor, event
 * lines, zoom and pan. The layout is not kept: lay_out and time_axis work it out again from the
 * traces, the widget's size and the view's window whenever painting or input needs it. Mouse,
 * wheel and key handlers change the view through set_view, which repaints and emits view_changed
 * if the window or the zoom differs; the cursor moves through put_cursor. paintEvent reduces each
 * series to columns one device pixel wide, and draw_trace turns these into shapes.
 */
#include "monitor/trend_plot.h"

#include "trend/trend_reduction.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

// In widget pixels; also the least height of a stroke, so that a column whose min equals its max
// can still be seen.
constexpr double kLineWidth = 1.5;
constexpr int kTopMargin = 2;
constexpr int kStripSpacing = 10;
// Below a strip's unit and legend, and above the time labels.
constexpr int kHeaderPadding = 4;
constexpr int kTimeAxisPadding = 6;
constexpr int kRightMargin = 10;
// Spacing that keeps tick labels apart, in multiples of the font's height.
constexpr double kYTickSpacing = 1.8;
// The least gap between neighbouring time labels, in widget pixels.
constexpr int kTimeLabelSpacing = 24;

// Steps that tick labels land on, aligned to the local clock.
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
// Must stay in ascending order: time_ticks takes the first step that fits and falls back to the
// last.
constexpr std::array<qint64, 18> kTimeSteps{
    kSecond, 2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,   2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   24 * kHour};

const QString kPausedText = QStringLiteral("Paused");
// How far from an event's line the pointer still shows its text, in widget pixels.
constexpr double kEventReach = 4;
// A drag shorter than this is a click, not a zoom.
constexpr double kLeastDrag = 4;
// One notch of the wheel narrows the window to this much of its width.
constexpr double kWheelZoom = 0.8;
constexpr int kCursorLabelPadding = 4;
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kNoValue = QStringLiteral("no value");

// A line's position on the middle of a device pixel, so that it stays one pixel thin.
double on_device_pixel(double position, double ratio)
{
    // At a ratio of 1, 10.3 becomes 10.5; at a ratio of 2 it becomes 21 device pixels, then 10.5 +
    // 0.25 = 10.75.
    return std::round(position * ratio) / ratio + 0.5 / ratio;
}

QString local_time(qint64 time_ms)
{
    return QDateTime::fromMSecsSinceEpoch(time_ms).toString(kTimeFormat);
}

// 1, 2 or 5 times a power of ten, at least raw.
double nice_step(double raw)
{
    // raw must be above zero for the logarithm. A raw of 3.2 has the power 1 and gives 5; 0.07 has
    // the power 0.01, which even five times over is too small, so the line after the loop gives
    // 0.1.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    return 10 * power;
}

QString tick_label(double value, double step)
{
    // As many decimals as the step needs: 0.05 gives 2, 0.1 gives 1, and 20 gives 0 by the max.
    // The 1e-9 keeps a power of ten whose logarithm comes out a hair low from gaining a decimal.
    const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    // Rounding must not show -0.
    return QString::number(std::abs(value) < step / 2 ? 0.0 : value, 'f', decimals);
}

// Where a strip's columns and values land in the widget.
struct StripScale {
    QRectF area;
    // A reference, so a scale must not outlive the axis it was made with.
    const TimeAxis& axis;
    double low;
    double high;

    double x_of_column(int column) const { return axis.x_of_column(column); }
    double y_of(double value) const
    {
        // Widget y grows downwards, so low lands on the bottom edge and high on the top. With a
        // range of 0 to 10 in an area 100 high whose bottom is at 110, 2.5 lands at 85. high must
        // differ from low, which y_range sees to.
        return area.bottom() - (value - low) / (high - low) * area.height();
    }
};

// Per column a stroke from min to max, joined to the next column's first value unless a failed
// poll lies between. Where the next column is the neighbour, the stroke reaches over the join
// instead, so that a dense trace is a run of rectangles, the cheapest shape to fill, and lines
// are drawn only between columns apart. A reading alone between gaps is a dot. A state's join
// holds its value across and steps at the next reading, never a ramp. A dashed trace is one
// path, stroked with its dashes.
void draw_trace(QPainter& painter, const std::vector<TrendColumn>& columns, const StripScale& scale,
                const PlotTrace& trace)
{
    QList<QRectF> strokes;
    QList<QLineF> joins;
    QList<QPointF> dots;
    QPainterPath path;
    // What the loop carries over: the last column that had points, the y (not the value) at which
    // it ended, and whether it was joined to the one before it. Empty columns are skipped without
    // touching these, so a join can reach across them.
    int previous = -1;
    double previous_last = 0;
    bool previous_joined = false;
    for (int c = 0; c < int(columns.size()); ++c) {
        const TrendColumn& column = columns[c];
        if (!column.has_points)
            continue;
        const bool joined = previous >= 0 && !column.gap_before;
        const double x = scale.x_of_column(c);
        double top = scale.y_of(column.max);
        double bottom = scale.y_of(column.min);
        // The path enters at the column's first value, runs down to its min and up to its max and
        // leaves at its last, so that the next join starts where the readings ended. A state's
        // path first goes level to this x, then steps.
        if (trace.dashed) {
            if (joined && trace.steps)
                path.lineTo(x, previous_last);
            if (joined)
                path.lineTo(x, scale.y_of(column.first));
            else
                path.moveTo(x, scale.y_of(column.first));
            path.lineTo(x, bottom);
            path.lineTo(x, top);
            path.lineTo(x, scale.y_of(column.last));
        } else if (joined && (previous == c - 1 || trace.steps)) {
            if (previous != c - 1)
                joins.append(QLineF(scale.x_of_column(previous), previous_last, x, previous_last));
            // y grows downwards, so the smaller y is the top. Stretching the stroke to where the
            // last column ended closes the join upright: a column spanning y 40 to 50 after one
            // that ended at y 70 is drawn from 40 to 70.
            top = std::min(top, previous_last);
            bottom = std::max(bottom, previous_last);
        } else if (joined) {
            joins.append(
                QLineF(scale.x_of_column(previous), previous_last, x, scale.y_of(column.first)));
        }
        // Only now is it known that the previous column has no join on either side. Its dot marks
        // a reading that a stroke one line wide, or a dashed path of no length, would hardly show.
        if (!joined && previous >= 0 && !previous_joined)
            dots.append(QPointF(scale.x_of_column(previous), previous_last));
        if (!trace.dashed) {
            const QRectF stroke(x - kLineWidth / 2, top - kLineWidth / 2, kLineWidth,
                                bottom - top + kLineWidth);
            // A flat run is one rectangle.
            if (previous == c - 1 && !strokes.isEmpty() && strokes.back().top() == stroke.top() &&
                strokes.back().bottom() == stroke.bottom())
                strokes.back().setRight(stroke.right());
            else
                strokes.append(stroke);
        }
        previous = c;
        previous_last = scale.y_of(column.last);
        previous_joined = joined;
    }
    // The last column with points has no successor to settle its dot in the loop.
    if (previous >= 0 && !previous_joined)
        dots.append(QPointF(scale.x_of_column(previous), previous_last));

    // No pen for the filled shapes, as an outline would widen them beyond the line's width.
    painter.setPen(Qt::NoPen);
    painter.setBrush(trace.colour);
    painter.drawRects(strokes);
    for (const QPointF& dot : dots)
        painter.drawEllipse(dot, kLineWidth * 1.2, kLineWidth * 1.2);
    painter.setPen(
        QPen(trace.colour, kLineWidth, trace.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap));
    // Without this the trace's brush would fill the dashed path as an area.
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(joins);
    if (trace.dashed)
        painter.drawPath(path);
}

// The time ticks: the finest step whose labels keep apart, on the local clock.
struct TimeTicks {
    // In milliseconds. The format depends on it: seconds are shown for steps under a minute.
    qint64 step = 0;
    std::vector<qint64> times;
    QString format;
};

TimeTicks time_ticks(qint64 from_ms, qint64 to_ms, double width, const QFontMetricsF& metrics)
{
    // A step fits when its width on the axis holds a label and the gap. For ten minutes across 800
    // pixels, 30 s is 40 pixels wide and one minute is 80; if "00:00:00" takes 48, 30 s fails
    // against 72 and one minute is taken. If none fits, the step stays at 24 hours.
    TimeTicks ticks;
    ticks.step = kTimeSteps.back();
    for (const qint64 step : kTimeSteps) {
        const QString widest =
            step < kMinute ? QStringLiteral("00:00:00") : QStringLiteral("00:00");
        if (double(step) / double(to_ms - from_ms) * width >=
            metrics.horizontalAdvance(widest) + kTimeLabelSpacing) {
            ticks.step = step;
            break;
        }
    }
    ticks.format = ticks.step < kMinute ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    const qint64 utc_offset_ms =
        qint64(QDateTime::fromMSecsSinceEpoch(from_ms).offsetFromUtc()) * kSecond;
    // Rounds the start up to a whole step in local time, then goes back to UTC. For a from_ms of 0
    // at an offset of five and a half hours and a step of one hour, local 05:30 goes up to 06:00,
    // so the first tick is at 1 800 000 ms. Without the offset, the labels there would fall on
    // half hours.
    const qint64 first_ms =
        (from_ms + utc_offset_ms + ticks.step - 1) / ticks.step * ticks.step - utc_offset_ms;
    // The window's end is exclusive, here as for the readings and the events.
    for (qint64 t = first_ms; t < to_ms; t += ticks.step)
        ticks.times.push_back(t);
    return ticks;
}

} // namespace

QColor TrendPlot::trace_colour(int index) const
{
    // Okabe and Ito's colours, which readers with the common colour blindnesses tell apart. The
    // text colour stands in for their black, and a brown for their yellow, too faint on the
    // light background.
    static const std::array<QColor, kTraceColours> palette{QColor(0x00, 0x72, 0xb2),
                                                           QColor(0xd5, 0x5e, 0x00),
                                                           QColor(0x00, 0x9e, 0x73),
                                                           QColor(0xcc, 0x79, 0xa7),
                                                           QColor(0xe6, 0x9f, 0x00),
                                                           QColor(0x56, 0xb4, 0xe9),
                                                           QColor(),
                                                           QColor(0x8c, 0x56, 0x1e)};
    // An index past the palette's end starts it again, so traces far enough apart share a colour.
    // The entry without a colour is the text colour's place.
    const QColor& colour = palette[std::size_t(index) % palette.size()];
    if (colour.isValid())
        return colour;
    ensurePolished(); // the style sheet's text colour is in the palette once polished
    return this->palette().color(QPalette::WindowText);
}

// The clock is a function so that set_clock can replace it. Mouse tracking brings move events with
// no button held, which the cursor needs to follow the pointer; strong focus lets a click or Tab
// bring the keys here.
TrendPlot::TrendPlot(QWidget* parent)
    : QWidget(parent)
    , now_ms([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("trend_plot"));
    setAccessibleName(QStringLiteral("Trend plot"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void TrendPlot::set_traces(std::vector<PlotTrace> new_traces)
{
    // Strips hold indices into traces and are laid out afresh at each use, so nothing else has to
    // be brought in line with the new list.
    traces = std::move(new_traces);
    updateGeometry(); // a strip more or fewer
    update();
}

void TrendPlot::set_span(std::chrono::seconds span)
{
    // Spans under one second are raised to one. Both changes sit in one set_view, so that
    // listeners hear of them once.
    set_view([&] {
        view.set_span(std::max(span, std::chrono::seconds(1)));
        view.back_to_live();
    });
}

std::chrono::seconds TrendPlot::span() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(view.span());
}

void TrendPlot::set_paused(bool pause)
{
    if (pause == paused())
        return;
    // The window's end is exclusive, so one less is the last millisecond on show. Pausing does not
    // go through set_view and so does not emit view_changed.
    view.set_paused(pause, view_window().second - 1);
    refresh();
}

// The one way to change the window or the zoom by hand: it compares both around the change, so
// that a change without effect neither repaints nor emits. The zoom is compared as well because
// status_text depends on it even when the window stays the same.
void TrendPlot::set_view(const std::function<void()>& change)
{
    const auto before = view_window();
    const bool was_zoomed = zoomed();
    change();
    if (view_window() == before && zoomed() == was_zoomed)
        return;
    refresh();
    emit view_changed();
}

void TrendPlot::zoom_to(qint64 from_ms, qint64 to_ms)
{
    set_view([&] { view.zoom_to(from_ms, to_ms, now_ms()); });
}

void TrendPlot::back_to_live()
{
    set_view([&] { view.back_to_live(); });
}

void TrendPlot::refresh()
{
    // The description carries the status and the cursor's values, so it has to be renewed with the
    // picture, or a screen reader would tell of an earlier view.
    setAccessibleDescription(cursor_description());
    update();
}

QString TrendPlot::status_text() const
{
    // Zoomed goes before paused, so a view that is both shows its times. Empty when it is neither.
    if (zoomed()) {
        const auto [from_ms, to_ms] = view_window();
        return QStringLiteral("zoomed: %1\u2013%2").arg(local_time(from_ms), local_time(to_ms));
    }
    return paused() ? kPausedText : QString();
}

TimeAxis TrendPlot::time_axis() const
{
    const auto [from_ms, to_ms] = view_window();
    // The strips share their left edge and width, so the first stands for all of them; lay_out
    // returns at least one. Columns are device pixels: an area 800 wide at a ratio of 1.5 has
    // 1200. At least one is kept for a very narrow widget.
    const QRectF area = lay_out().front().area;
    return {from_ms, to_ms, area.left(), area.width(),
            std::max(1, int(area.width() * devicePixelRatioF()))};
}

QString TrendPlot::cursor_line(const TimeAxis& axis, int i) const
{
    // cursor_ms must be set, which both callers make sure of. A trace without a series, or without
    // a reading for the cursor's column, gives "no value".
    const PlotTrace& trace = traces[i];
    const auto reading = trace.series
                             ? cursor_reading(*trace.series, axis.from_ms,
                                              axis.column_window(axis.column_of(*cursor_ms)))
                             : std::nullopt;
    return trace.query + u' ' + (reading ? cursor_reading_text(*reading, trace.unit) : kNoValue);
}

QString TrendPlot::cursor_description() const
{
    if (!cursor_ms)
        return status_text();
    const TimeAxis axis = time_axis();
    QStringList values;
    for (int i = 0; i < int(traces.size()); ++i)
        values.append(cursor_line(axis, i));
    // The status comes first, as in "Paused; Cursor at 10:15:30: ...", followed by the traces'
    // lines separated by commas.
    QString text = QStringLiteral("Cursor at %1: %2")
                       .arg(local_time(*cursor_ms), values.join(QStringLiteral(", ")));
    const QString status = status_text();
    return status.isEmpty() ? text : status + QStringLiteral("; ") + text;
}

int TrendPlot::strip_at(double y) const
{
    const std::vector<Strip> strips = lay_out();
    for (int s = 0; s < int(strips.size()); ++s) {
        // The gap between two strips is shared: with 10 pixels of spacing, a strip ending at y 100
        // takes the pointer up to 105 and the next one from there. Above the first strip gives the
        // first, below the last gives the last, so the result is a valid index.
        if (y < strips[s].area.bottom() + kStripSpacing / 2.0)
            return s;
    }
    return int(strips.size()) - 1;
}

void TrendPlot::put_cursor(const TimeAxis& axis, int column)
{
    // The cursor is kept as a time, not a pixel, so that its line stays with its reading when the
    // window moves or the widget is resized. Clamping lets callers pass a column one step past
    // either end.
    cursor_ms = axis.column_window(std::clamp(column, 0, axis.columns - 1)).first;
    refresh();
}

std::optional<qint64> TrendPlot::first_time_shown() const
{
    const auto [from_ms, to_ms] = view_window();
    // value_or makes the first time found compare with itself, so no starting value is needed.
    // Empty when no trace has a reading in the window.
    std::optional<qint64> first;
    for (const PlotTrace& trace : traces) {
        const auto time = trace.series ? trace.series->first_time_from(from_ms) : std::nullopt;
        if (time && *time < to_ms)
            first = std::min(*time, first.value_or(*time));
    }
    return first;
}

std::optional<qint64> TrendPlot::newest_time_shown() const
{
    const auto [from_ms, to_ms] = view_window();
    std::optional<qint64> newest;
    for (const PlotTrace& trace : traces) {
        const auto point = trace.series ? trace.series->point_before(to_ms) : std::nullopt;
        // The reading found before the window's end may lie before its start, and is then not on
        // show.
        if (point && point->time_ms >= from_ms)
            newest = std::max(point->time_ms, newest.value_or(point->time_ms));
    }
    return newest;
}

void TrendPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const double x = event->position().x();
    // The window at the press is kept, so that a pan is measured from there and not added up from
    // move to move. Shift pans; without it the drag marks a span to zoom to.
    drag = Drag{x, x, event->modifiers().testFlag(Qt::ShiftModifier), view_window()};
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event)
{
    const TimeAxis axis = time_axis();
    const double x = event->position().x();
    // Dragging right brings earlier times into view: 80 pixels to the right on an axis 800 wide
    // showing 600 000 ms gives -60 000, one minute earlier. Working from the press each time keeps
    // rounding errors from piling up.
    if (drag && drag->pan) {
        const qint64 moved_ms =
            qint64(std::llround((drag->from_x - x) / axis.width * double(axis.span_ms())));
        set_view([&] {
            view.zoom_to(drag->window.first + moved_ms, drag->window.second + moved_ms, now_ms());
        });
    } else if (drag) {
        // Kept within the plot, so that a drag past its edge zooms no further than what is shown.
        drag->to_x = std::clamp(x, axis.left, axis.left + axis.width);
    }
    cursor_from_pointer = true;
    cursor_strip = strip_at(event->position().y());
    put_cursor(axis, axis.column_at(x));
}

void TrendPlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !drag) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The drag is ended before the zoom, so that slots called by view_changed find none under way.
    // A pan has nothing left to do here, as the moves have already applied it.
    const Drag done = *drag;
    drag.reset();
    if (!done.pan && std::abs(done.to_x - done.from_x) >= kLeastDrag) {
        const TimeAxis axis = time_axis();
        zoom_to(axis.time_at(done.from_x), axis.time_at(done.to_x));
    }
    update();
}

void TrendPlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so a double click starts no drag and the release
    // after it goes to the base class.
    if (event->button() == Qt::LeftButton)
        back_to_live();
}

void TrendPlot::wheelEvent(QWheelEvent* event)
{
    // Qt gives 120 per notch of a common wheel; finer devices send fractions. Two notches forward
    // narrow the window to 0.8 * 0.8 = 0.64 of its width, one back widens it to 1.25 times. A
    // purely sideways turn is ignored, so that the parent can have it.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    // The time under the pointer is taken before the change, as the point to zoom around.
    const qint64 anchor_ms = time_axis().time_at(event->position().x());
    set_view([&] { view.zoom_around(anchor_ms, std::pow(kWheelZoom, notches), now_ms()); });
    event->accept();
}

void TrendPlot::keyPressEvent(QKeyEvent* event)
{
    const TimeAxis axis = time_axis();
    // With no cursor yet, the arrows start from the newest column, so Left goes to the one before
    // it and Right stays there by put_cursor's clamp.
    const int column = cursor_ms ? axis.column_of(*cursor_ms) : axis.columns - 1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A cursor placed by key is not the pointer's, so leaveEvent lets it stay.
        cursor_from_pointer = false;
        put_cursor(axis, column + (event->key() == Qt::Key_Left ? -1 : 1));
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        cursor_from_pointer = false;
        // With no reading on show, the cursor stays as it was.
        if (const auto time =
                event->key() == Qt::Key_Home ? first_time_shown() : newest_time_shown())
            put_cursor(axis, axis.column_of(*time));
        return;
    case Qt::Key_Escape:
        // Escape with nothing to undo goes on to the base class, which leaves it to the parent,
        // such as a dialog that closes on it. The update is needed for a drag in a view that is
        // not zoomed: back_to_live may then change nothing and not repaint, and the drag's band
        // would stay on the screen.
        if (zoomed() || drag) {
            drag.reset();
            back_to_live();
            update();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TrendPlot::leaveEvent(QEvent* event)
{
    // Removes a cursor that came from the pointer, but not in the middle of a drag.
    if (cursor_from_pointer && !drag) {
        cursor_ms.reset();
        refresh();
    }
    QWidget::leaveEvent(event);
}

void TrendPlot::set_fixed_range(const QString& unit, std::optional<std::pair<double, double>> range)
{
    // Kept by unit, as a strip is, so a range outlasts a change of traces and applies again when
    // the unit returns. The two ends may come in either order, since y_range sorts them. No range
    // lets the strip follow its readings again.
    if (range)
        fixed_ranges[unit] = *range;
    else
        fixed_ranges.erase(unit);
    update();
}

std::optional<std::pair<double, double>> TrendPlot::fixed_range(const QString& unit) const
{
    const auto fixed = fixed_ranges.find(unit);
    return fixed == fixed_ranges.end() ? std::nullopt : std::optional(fixed->second);
}

void TrendPlot::set_events(std::vector<PlotEvent> new_events)
{
    // The order does not matter, as painting and event_near go through the whole list.
    events = std::move(new_events);
    update();
}

void TrendPlot::set_strip_severity(const QString& unit, std::optional<QColor> colour, QString mark)
{
    // Without a colour the entry goes and the mark is ignored. An entry for a unit that has no
    // strip has no effect until one appears.
    if (colour)
        severities[unit] = Severity{*colour, std::move(mark)};
    else
        severities.erase(unit);
    update();
}

// Returns a pointer into events, good until set_events replaces them, or null if no line is within
// reach. Starting from the reach makes it the limit: with the pointer at 100 and lines at 97 and
// 102, the distances 3 and then 2 both pass and the second wins. On a tie the later in the list
// wins.
const PlotEvent* TrendPlot::event_near(double x) const
{
    const TimeAxis axis = time_axis();
    const PlotEvent* nearest = nullptr;
    double nearest_distance = kEventReach;
    for (const PlotEvent& e : events) {
        if (e.time_ms < axis.from_ms || e.time_ms >= axis.to_ms)
            continue;
        const double distance = std::abs(axis.x_of(e.time_ms) - x);
        if (distance <= nearest_distance) {
            nearest = &e;
            nearest_distance = distance;
        }
    }
    return nearest;
}

bool TrendPlot::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        if (const PlotEvent* marker = event_near(help->pos().x()))
            QToolTip::showText(help->globalPos(),
                               local_time(marker->time_ms) + QStringLiteral("  ") + marker->text,
                               this);
        else
            QToolTip::hideText();
        // The tooltip is dealt with either way. Any other event must go to the base class, which
        // calls the mouse, key and paint handlers.
        return true;
    }
    return QWidget::event(e);
}

void TrendPlot::set_clock(std::function<qint64()> clock)
{
    // Must be callable: an empty std::function throws when called, and the window is read from it
    // at each paint.
    now_ms = std::move(clock);
    update();
}

// The cursor's line through every strip, and beside it in the strip under the pointer a label
// with its time and what each of that strip's traces reads there.
void TrendPlot::paint_cursor(QPainter& painter, const std::vector<Strip>& strips,
                             const TimeAxis& axis)
{
    // The cursor keeps its time while the window moves on, so it can fall outside; nothing is
    // drawn then, but the time is kept.
    const int column = axis.column_of(*cursor_ms);
    if (column < 0 || column >= axis.columns)
        return;
    // On the device pixel the column's centre lies in.
    const double ratio = devicePixelRatioF();
    // on_device_pixel adds half a pixel itself, so it is taken off first. At a ratio of 1 a centre
    // at 60.5 becomes 60 and comes back as 60.5; left as it was, it would round to 61 and land one
    // pixel too far right, at 61.5.
    const double x = on_device_pixel(axis.x_of_column(column) - 0.5 / ratio, ratio);
    const QColor text_colour = palette().color(QPalette::WindowText);
    painter.setPen(QPen(text_colour, 1));
    for (const Strip& strip : strips)
        painter.drawLine(QPointF(x, strip.area.top()), QPointF(x, strip.area.bottom()));

    // The strips may have become fewer since the pointer last chose one.
    const Strip& strip = strips[std::clamp<std::size_t>(cursor_strip, 0, strips.size() - 1)];
    QStringList lines{local_time(*cursor_ms)};
    for (const int i : strip.traces)
        lines.append(cursor_line(axis, i));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    double label_width = 0;
    for (const QString& line : lines)
        label_width = std::max(label_width, metrics.horizontalAdvance(line));
    const QSizeF size(label_width + 2 * kCursorLabelPadding,
                      metrics.height() * double(lines.size()) + 2 * kCursorLabelPadding);
    // Right of the line, or left where the right has no room.
    const double left = x + 6 + size.width() <= strip.area.right() ? x + 6 : x - 6 - size.width();
    // A label too wide for either side starts at the plot's left edge rather than over the value
    // labels.
    const QRectF label(QPointF(std::max(left, strip.area.left()), strip.area.top() + 4), size);
    QColor back = palette().color(QPalette::ToolTipBase);
    back.setAlphaF(0.92);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0));
    painter.setBrush(back);
    painter.drawRect(label);
    painter.setPen(palette().color(QPalette::ToolTipText));
    double y = label.top() + kCursorLabelPadding;
    for (const QString& line : lines) {
        painter.drawText(
            QRectF(label.left() + kCursorLabelPadding, y, label_width, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.height();
    }
}

std::pair<qint64, qint64> TrendPlot::view_window() const
{
    // The start is inclusive, the end exclusive. The clock is read at each call, so code that
    // needs one consistent window should take it once and pass it on, as paintEvent does with its
    // axis.
    return view.window(now_ms());
}

int TrendPlot::height_for_strips(int strips) const
{
    const QFontMetricsF ticks(tick_font());
    const QFontMetricsF text(font());
    // The sums of lay_out the other way round: at this height the area of each strip is
    // kMinStripHeight high. A change to the margins or paddings in one must be made in the other.
    return int(std::ceil(kTopMargin + strips * (text.height() + kHeaderPadding + kMinStripHeight) +
                         (strips - 1) * kStripSpacing + ticks.height() + kTimeAxisPadding));
}

QSize TrendPlot::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Only the number of strips is used here, and that does not depend on the widget's present
    // size.
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 40,
            height_for_strips(int(lay_out().size()))};
}

QSize TrendPlot::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 100, metrics.height() * 24};
}

QFont TrendPlot::tick_font() const
{
    QFont smaller = font();
    // A font set in pixels has no point size and reports -1, so its pixel size is scaled instead:
    // 15 becomes 13, and never less than 1.
    if (smaller.pointSizeF() > 0)
        smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    else
        smaller.setPixelSize(std::max(1, smaller.pixelSize() * 9 / 10));
    return smaller;
}

// The strips share the time axis: one column of y labels on the left, the time labels below.
std::vector<TrendPlot::Strip> TrendPlot::lay_out() const
{
    std::vector<Strip> strips;
    for (int i = 0; i < int(traces.size()); ++i) {
        auto same_unit = [&](const Strip& s) { return s.unit == traces[i].unit; };
        // Strips stand in the order in which their units first appear: units V, A, V give a strip
        // V with traces 0 and 2, then A with trace 1.
        auto strip = std::find_if(strips.begin(), strips.end(), same_unit);
        if (strip == strips.end())
            strip = strips.insert(strips.end(), Strip{traces[i].unit, {}, {}, {}});
        strip->traces.push_back(i);
    }
    // Callers use front() and back() without a check and rely on this strip.
    if (strips.empty())
        strips.push_back({}); // the axes alone

    const QFontMetricsF ticks(tick_font());
    const QFontMetricsF text(font());
    // Wide enough for the labels of a reading such as -1234.5, so that the plot does not move
    // sideways as the ranges change.
    const double axis_width = ticks.horizontalAdvance(QStringLiteral("-00000.0")) + 8;
    const double header_height = text.height() + kHeaderPadding;
    const double bottom = height() - ticks.height() - kTimeAxisPadding;
    const double count = double(strips.size());
    // For two strips in a height of 400 with tick labels 14 high, bottom is 380 and a strip gets
    // (380 - 2 - 10) / 2 = 184, header included. They start at 2 and 196, and the second ends at
    // 380.
    const double strip_height = (bottom - kTopMargin - kStripSpacing * (count - 1)) / count;
    double top = kTopMargin;
    for (Strip& strip : strips) {
        strip.header = QRectF(0, top, width() - kRightMargin, header_height);
        strip.area = QRectF(axis_width, top + header_height,
                            std::max(1.0, width() - kRightMargin - axis_width),
                            std::max(1.0, strip_height - header_height));
        top += strip_height + kStripSpacing;
    }
    return strips;
}

// The range a strip shows: the operator's, or what is visible with a margin; a flat line gets a
// range around it.
std::pair<double, double> TrendPlot::y_range(const QString& unit, double lowest,
                                             double highest) const
{
    const auto fixed = fixed_ranges.find(unit);
    if (fixed != fixed_ranges.end()) {
        // The operator's range is taken as it is, without a margin.
        lowest = std::min(fixed->second.first, fixed->second.second);
        highest = std::max(fixed->second.first, fixed->second.second);
    } else if (lowest > highest) {
        return {0.0, 1.0}; // nothing visible
    } else {
        // Readings from 10 to 20 get 0.8 on either side and show as 9.2 to 20.8.
        const double margin = (highest - lowest) * 0.08;
        lowest -= margin;
        highest += margin;
    }
    // y_of divides by this difference and nice_step takes its logarithm, so it must not be zero. A
    // flat 100 shows as 98 to 102, by 2 %; a flat 5 as 4.5 to 5.5, by the least half of 0.5. A
    // fixed range with equal ends is widened the same way.
    if (highest - lowest < 1e-9) {
        const double half = std::max(0.5, std::abs(lowest) * 0.02);
        return {lowest - half, highest + half};
    }
    return {lowest, highest};
}

void TrendPlot::paintEvent(QPaintEvent*)
{
    // Antialiased, each shape costs the raster engine many times more: the traces have it; the
    // grid, the markers, the frames and the swatches, straight lines and boxes, need none.
    QPainter painter(this);
    // The clock is read here once for the whole paint, so that the grid, traces, events and cursor
    // agree on the window.
    const TimeAxis axis = time_axis();
    const qint64 from_ms = axis.from_ms;
    const qint64 to_ms = axis.to_ms;
    const std::vector<Strip> strips = lay_out();
    const QFont ticks_font = tick_font();
    const QFontMetricsF ticks(ticks_font);
    const QFontMetricsF text(font());
    const double ratio = devicePixelRatioF();
    const double half_pixel = 0.5 / ratio;
    auto on_pixel = [ratio](double position) { return on_device_pixel(position, ratio); };
    const TimeTicks time = time_ticks(from_ms, to_ms, strips.front().area.width(), ticks);
    auto or_palette = [this](const QColor& set, QPalette::ColorRole role) {
        // A colour that was not set is invalid and gives way to the palette's.
        return set.isValid() ? set : palette().color(role);
    };
    const QColor background = or_palette(plot_background, QPalette::Base);
    const QColor frame = or_palette(frame_colour, QPalette::Mid);
    const QColor grid = or_palette(grid_colour, QPalette::Midlight);
    const QColor tick_text = or_palette(tick_text_colour, QPalette::PlaceholderText);
    const QColor text_colour = palette().color(QPalette::WindowText);
    const QColor event_colour = tick_text;

    for (const Strip& strip : strips) {
        const QRectF& area = strip.area;
        const int columns = axis.columns;
        std::vector<std::vector<TrendColumn>> reduced;
        // An empty range turned inside out: the first reading replaces both ends, and if none
        // comes, lowest stays above highest, which y_range takes as nothing visible.
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (const int i : strip.traces) {
            // A trace without a series still gets an empty entry, because reduced[k] must belong
            // to strip.traces[k] when the traces are drawn.
            reduced.push_back(traces[i].series
                                  ? reduce_to_columns(*traces[i].series, from_ms, to_ms, columns)
                                  : std::vector<TrendColumn>{});
            for (const TrendColumn& column : reduced.back()) {
                if (column.has_points) {
                    lowest = std::min(lowest, column.min);
                    highest = std::max(highest, column.max);
                }
            }
        }
        const auto [low, high] = y_range(strip.unit, lowest, highest);
        const StripScale scale{area, axis, low, high};

        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRect(area);

        // The grid, and the value labels beside it.
        painter.setFont(ticks_font);
        // Divides the range by the number of labels that fit. An area 164 high with labels 14 high
        // has room for about 6.5, so a range of 9.2 to 20.8 needs steps of at least 1.78 and gets
        // 2, with ticks from 10 to 20.
        const double y_step = nice_step(
            (high - low) / std::max(1.0, area.height() / (ticks.height() * kYTickSpacing)));
        // The small allowance keeps the top tick when the repeated additions end a hair above
        // high.
        for (double v = std::ceil(low / y_step) * y_step; v <= high + y_step * 1e-6; v += y_step) {
            const double y = on_pixel(scale.y_of(v));
            painter.setPen(QPen(grid, 0));
            painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            painter.setPen(tick_text);
            const QRectF label(0, y - ticks.height() / 2, area.left() - 5, ticks.height());
            painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tick_label(v, y_step));
        }
        painter.setPen(QPen(grid, 0));
        for (const qint64 t : time.times) {
            const double x = on_pixel(axis.x_of(t));
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }

        painter.save();
        // Under a fixed range, readings can lie beyond the strip's ends; the clip keeps them off
        // the neighbouring strips and labels. The restore below lifts it again.
        painter.setClipRect(area);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set points last, so that a reading on its set point does not hide it.
        for (const bool set_points : {false, true}) {
            for (std::size_t k = 0; k < strip.traces.size(); ++k) {
                // A copy, so that dashing a set point here leaves the stored trace as it was
                // given.
                PlotTrace trace = traces[strip.traces[k]];
                if (trace.set_point != set_points)
                    continue;
                trace.dashed = trace.dashed || trace.set_point;
                draw_trace(painter, reduced[k], scale, trace);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(event_colour, 0));
        for (const PlotEvent& e : events) {
            if (e.time_ms >= from_ms && e.time_ms < to_ms) {
                const double x = on_pixel(axis.x_of(e.time_ms));
                painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            }
        }
        painter.restore();

        const auto severity = severities.find(strip.unit);
        const bool alarmed = severity != severities.end();
        painter.setPen(alarmed ? QPen(severity->second.colour, 2) : QPen(frame, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(-half_pixel, -half_pixel, half_pixel, half_pixel));
        if (alarmed) {
            // Left of the view's own status, which the top strip shows at the right.
            const QString status = &strip == &strips.front() ? status_text() : QString();
            const double status_width =
                status.isEmpty() ? 0 : text.horizontalAdvance(status) + text.height();
            painter.setFont(font());
            painter.setPen(severity->second.colour);
            painter.drawText(strip.header.adjusted(0, 0, -status_width, 0),
                             Qt::AlignRight | Qt::AlignVCenter, severity->second.mark);
        }

        // The unit over its axis, then each query's name in its colour.
        painter.setFont(font());
        painter.setPen(text_colour);
        const QRectF& header = strip.header;
        painter.drawText(QRectF(header.left(), header.top(), area.left() - 5, header.height()),
                         Qt::AlignRight | Qt::AlignVCenter, strip.unit);
        const double swatch = text.height() * 0.9;
        double x = area.left();
        // The legend runs from left to right: a swatch drawn with the trace's own kind of line, a
        // gap of 4, the name, then a gap of one line's height before the next.
        for (const int i : strip.traces) {
            const bool dashed = traces[i].dashed || traces[i].set_point;
            painter.setPen(
                QPen(traces[i].colour, 3, dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(x, header.center().y()),
                             QPointF(x + swatch, header.center().y()));
            x += swatch + 4;
            painter.drawText(QRectF(x, header.top(), header.right() - x, header.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, traces[i].query);
            x += text.horizontalAdvance(traces[i].query) + text.height();
        }
    }

    painter.setFont(font());
    painter.setPen(text_colour);
    painter.drawText(strips.front().header, Qt::AlignRight | Qt::AlignVCenter, status_text());

    // The band crosses all strips because the zoom applies to their shared time axis. A pan shows
    // no band.
    if (drag && !drag->pan && drag->to_x != drag->from_x) {
        QColor band = palette().color(QPalette::Highlight);
        band.setAlphaF(0.25);
        for (const Strip& strip : strips) {
            painter.fillRect(
                QRectF(QPointF(std::min(drag->from_x, drag->to_x), strip.area.top()),
                       QPointF(std::max(drag->from_x, drag->to_x), strip.area.bottom())),
                band);
        }
    }
    if (cursor_ms)
        paint_cursor(painter, strips, axis);

    // The clock under the last strip, each label centred on its tick and kept inside.
    painter.setFont(ticks_font);
    painter.setPen(tick_text);
    const QRectF& last_area = strips.back().area;
    for (const qint64 t : time.times) {
        const QString label = QDateTime::fromMSecsSinceEpoch(t).toString(time.format);
        const double label_width = ticks.horizontalAdvance(label);
        // In a widget 800 wide, a label 40 wide on a tick at 785 would start at 765 and run off
        // the edge; it is moved to 760.
        const double left = std::clamp(axis.x_of(t) - label_width / 2, 0.0, width() - label_width);
        // The point given to drawText is the baseline's, so the ascent is added to put the label's
        // top 4 pixels below the strip.
        painter.drawText(QPointF(left, last_area.bottom() + 4 + ticks.ascent()), label);
    }
}
