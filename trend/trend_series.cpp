#include "trend/trend_series.h"

void TrendSeries::add_value(qint64 time_ms, double value)
{
    add(time_ms, std::isfinite(value) ? float(value) : std::numeric_limits<float>::quiet_NaN());
}

void TrendSeries::add_gap(qint64 time_ms)
{
    add(time_ms, std::numeric_limits<float>::quiet_NaN());
}

void TrendSeries::add(qint64 time_ms, float value)
{
    // A clock set back must not break the order that the binary search relies on.
    if (!points.empty())
        time_ms = std::max(time_ms, last_time_ms());
    const qint64 oldest_kept = time_ms - kTrendRetention.count();
    while (!points.empty() && time_of(points.front()) < oldest_kept)
        points.pop_front();
    if (points.empty()) {
        origin_ms = time_ms;
    } else if (time_ms - origin_ms >= kMaxOffset) {
        // Every point kept lies within the retention of this one, so the oldest becomes the
        // origin; this happens once in some 24 days of polling.
        const qint64 shift = time_of(points.front()) - origin_ms;
        for (Point& point : points)
            point.offset_ms = qint32(point.offset_ms - shift);
        origin_ms += shift;
    }
    points.push_back({qint32(time_ms - origin_ms), value});
}
