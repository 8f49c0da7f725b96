#include "trend/trend_reduction.h"

std::vector<TrendColumn> reduce_to_columns(const TrendSeries& series, qint64 from_ms, qint64 to_ms,
                                           int columns)
{
    if (columns <= 0 || to_ms <= from_ms)
        return {};
    std::vector<TrendColumn> result(columns);
    const qint64 span = to_ms - from_ms;
    // The column is worked out again only when a point passes the current one's end, so there
    // are at most two divisions per column rather than one per point.
    qint64 column = 0;
    qint64 column_end_ms = from_ms;
    bool gap_pending = false;
    series.for_each_point(from_ms, to_ms, [&](qint64 time_ms, double value) {
        if (time_ms >= column_end_ms) {
            column = (time_ms - from_ms) * columns / span;
            column_end_ms = from_ms + ((column + 1) * span + columns - 1) / columns;
        }
        if (TrendSeries::is_gap(value)) {
            gap_pending = true;
            return;
        }
        TrendColumn& target = result[column];
        if (!target.has_points) {
            target = {true, gap_pending, value, value, value, value};
        } else {
            target.min = std::min(target.min, value);
            target.max = std::max(target.max, value);
            target.last = value;
        }
        gap_pending = false;
    });
    return result;
}

TrendStatistics span_statistics(const TrendSeries& series, qint64 from_ms, qint64 to_ms)
{
    TrendStatistics statistics;
    double sum = 0;
    series.for_each_point(from_ms, to_ms, [&](qint64, double value) {
        if (TrendSeries::is_gap(value))
            return;
        if (statistics.count == 0) {
            statistics.min = statistics.max = value;
        } else {
            statistics.min = std::min(statistics.min, value);
            statistics.max = std::max(statistics.max, value);
        }
        sum += value;
        ++statistics.count;
    });
    if (statistics.count > 0)
        statistics.mean = sum / double(statistics.count);
    return statistics;
}
