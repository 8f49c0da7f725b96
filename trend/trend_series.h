#pragma once

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <optional>

// How far back a series reaches, counted from its newest point.
inline constexpr std::chrono::milliseconds kTrendRetention = std::chrono::hours(24);

// The readings of one query, oldest first, and the gaps where a poll failed. Times are
// milliseconds since the epoch (UTC) and never go back.
//
// A point takes 8 bytes: its time as a 32-bit offset from the series' origin (24 h is 8.6e7 ms,
// well inside 2^31) and its value as a float. A float keeps 24 bits of mantissa, so a reading
// given with one decimal comes back to the same decimal up to 2^20 (about a million), far above
// what the controller reports in °C, mA or Hz. 24 h at 1 Hz is 0.7 MB a query.
class TrendSeries {
public:
    // A value that is not finite is stored as a gap.
    void add_value(qint64 time_ms, double value);
    // The line breaks here: the poll at this time failed.
    void add_gap(qint64 time_ms);

    qsizetype size() const { return qsizetype(points.size()); } // gaps included
    bool empty() const { return points.empty(); }
    qint64 last_time_ms() const { return time_of(points.back()); } // not empty

    static bool is_gap(double value) { return std::isnan(value); }

    // Calls visit(time_ms, value) for each point in [from_ms, to_ms), oldest first; a gap's value
    // is NaN. The start is found by binary search, so the cost follows the points inside.
    template <typename Visit> void for_each_point(qint64 from_ms, qint64 to_ms, Visit visit) const
    {
        if (points.empty() || to_ms <= from_ms)
            return;
        const qint64 end = std::clamp<qint64>(to_ms - origin_ms, -1, kMaxOffset);
        auto it = lower_bound(from_ms);
        for (; it != points.end() && it->offset_ms < end; ++it)
            visit(origin_ms + it->offset_ms, double(it->value));
    }

    // The latest point before `time_ms` (a gap's value is NaN), if any.
    struct TimedValue {
        qint64 time_ms;
        double value;
    };
    std::optional<TimedValue> point_before(qint64 time_ms) const
    {
        const auto it = lower_bound(time_ms);
        if (it == points.begin())
            return std::nullopt;
        return TimedValue{time_of(*std::prev(it)), double(std::prev(it)->value)};
    }
    // The time of the first point at or after `time_ms`, if any.
    std::optional<qint64> first_time_from(qint64 time_ms) const
    {
        const auto it = lower_bound(time_ms);
        return it == points.end() ? std::nullopt : std::optional(time_of(*it));
    }

private:
    struct Point {
        qint32 offset_ms;
        float value;
    };
    // Stored offsets stay below this; the origin moves up before they would reach it.
    static constexpr qint64 kMaxOffset = std::numeric_limits<qint32>::max();

    qint64 time_of(const Point& point) const { return origin_ms + point.offset_ms; }
    // The first point at or after time_ms.
    std::deque<Point>::const_iterator lower_bound(qint64 time_ms) const
    {
        const qint64 offset = std::clamp<qint64>(time_ms - origin_ms, -1, kMaxOffset);
        return std::lower_bound(points.begin(), points.end(), offset,
                                [](const Point& p, qint64 t) { return p.offset_ms < t; });
    }
    void add(qint64 time_ms, float value);

    // A deque drops its oldest points in O(1) and holds little more than the points themselves.
    std::deque<Point> points;
    qint64 origin_ms = 0;
};
