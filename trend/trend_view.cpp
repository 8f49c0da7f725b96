/*
 * Maps between time, pixels and plot columns, reads a series under the cursor, and decides which
 * time window is shown. A column's time window feeds the cursor reading, which then becomes text.
 * The shown window comes from a stored zoom if there is one, else from the paused end, else from
 * the current time; zooming and panning start from that window and store their bounded result as
 * the new zoom.
 */
#include "trend/trend_view.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// Floor division, also for a negative numerator.
qint64 floor_div(qint64 numerator, qint64 denominator)
{
    const qint64 quotient = numerator / denominator;
    // Division truncates toward zero, so -1 / 1000 gives 0; as 0 > -1, the result is lowered to
    // -1, which keeps times just before the window out of column 0.
    return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// The first whole millisecond at or after numerator / denominator, for numerator >= 0.
qint64 ceil_div(qint64 numerator, qint64 denominator)
{
    return (numerator + denominator - 1) / denominator;
}

} // namespace

double TimeAxis::x_of(qint64 time_ms) const
{
    return left + double(time_ms - from_ms) / double(span_ms()) * width;
}

qint64 TimeAxis::time_at(double x) const
{
    return from_ms + qint64(std::floor((x - left) / width * double(span_ms())));
}

int TimeAxis::column_of(qint64 time_ms) const
{
    const qint64 column = floor_div((time_ms - from_ms) * columns, span_ms());
    // Clamped while still 64-bit, so that a far-off time cannot wrap in the narrowing to int.
    return int(std::clamp<qint64>(column, -1, columns));
}

int TimeAxis::column_at(double x) const
{
    return std::clamp(int(std::floor((x - left) / width * columns)), 0, columns - 1);
}

std::pair<qint64, qint64> TimeAxis::column_window(int column) const
{
    // Rounding up inverts the floor in column_of: 10 ms over 3 columns gives [0, 4), [4, 7) and
    // [7, 10), without gap or overlap.
    return {from_ms + ceil_div(qint64(column) * span_ms(), columns),
            from_ms + ceil_div(qint64(column + 1) * span_ms(), columns)};
}

std::optional<CursorReading> cursor_reading(const TrendSeries& series, qint64 shown_from_ms,
                                            std::pair<qint64, qint64> column)
{
    const TrendSeries::Values values =
        series.values_in(series.index_from(column.first), series.index_from(column.second));
    if (values.count > 0)
        return CursorReading{values.min, values.max};
    const auto before = series.point_before(column.first);
    if (!before || before->time_ms < shown_from_ms || TrendSeries::is_gap(before->value))
        return std::nullopt;
    return CursorReading{before->value, before->value};
}

void TrendView::set_paused(bool paused, qint64 now_ms)
{
    paused_end_ms_.reset();
    if (paused)
        paused_end_ms_ = now_ms + 1;
}

std::pair<qint64, qint64> TrendView::window(qint64 now_ms) const
{
    // Bounded again at each call, since the retention moves on with now_ms and pushes an old zoom
    // along.
    if (zoomed_)
        return bounded(zoomed_->first, zoomed_->second, now_ms);
    const qint64 end_ms = paused_end_ms_.value_or(now_ms + 1);
    return {end_ms - span_.count(), end_ms};
}

std::pair<qint64, qint64> TrendView::bounded(qint64 from_ms, qint64 to_ms, qint64 now_ms)
{
    if (to_ms < from_ms)
        std::swap(from_ms, to_ms);
    const qint64 width =
        std::clamp<qint64>(to_ms - from_ms, kFinestView.count(), kWidestView.count());
    const qint64 middle = from_ms + (to_ms - from_ms) / 2;
    const qint64 latest_end = now_ms + 1;
    const qint64 earliest_start = latest_end - kWidestView.count();
    // A window too near either limit is shifted, not cut. The clamp's limits stay in order because
    // width is at most kWidestView.
    const qint64 start = std::clamp(middle - width / 2, earliest_start, latest_end - width);
    return {start, start + width};
}

void TrendView::zoom_to(qint64 from_ms, qint64 to_ms, qint64 now_ms)
{
    zoomed_ = bounded(from_ms, to_ms, now_ms);
}

void TrendView::zoom_around(qint64 anchor_ms, double factor, qint64 now_ms)
{
    const auto [from_ms, to_ms] = window(now_ms);
    const double width = double(to_ms - from_ms);
    const double new_width =
        std::clamp(width * factor, double(kFinestView.count()), double(kWidestView.count()));
    // Keeps the anchor's share of the width: 150 s into 600 s becomes 75 s into 300 s.
    const double before = double(anchor_ms - from_ms) / width * new_width;
    const qint64 start = anchor_ms - qint64(std::llround(before));
    zoomed_ = bounded(start, start + qint64(std::llround(new_width)), now_ms);
}

void TrendView::pan_by(qint64 delta_ms, qint64 now_ms)
{
    const auto [from_ms, to_ms] = window(now_ms);
    zoomed_ = bounded(from_ms + delta_ms, to_ms + delta_ms, now_ms);
}

QString trend_value_text(double value)
{
    std::array<char, 32> digits{};
    // Narrowed to float first, as the digits of the widened double would show its rounding error.
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), float(value)).ptr;
    return QString::fromLatin1(digits.data(), end - digits.data());
}

QString cursor_reading_text(const CursorReading& reading, const QString& unit)
{
    QString text = trend_value_text(reading.min);
    if (reading.max != reading.min)
        text += u'\u2013' + trend_value_text(reading.max);
    return unit.isEmpty() ? text : text + u' ' + unit;
}
