#include "trend/trend_reduction.h"

std::vector<TrendColumn> reduce_to_columns(const TrendSeries& series, qint64 from_ms, qint64 to_ms,
                                           int columns)
{
    if (columns <= 0 || to_ms <= from_ms)
        return {};
    std::vector<TrendColumn> result(columns);
    const qint64 span = to_ms - from_ms;
    // The column is worked out again only when a point passes the current one's end, so there
    // are at most two divisions per column rather than one per point. The column being filled
    // is kept aside, where the compiler can hold it in registers.
    qint64 column = -1;
    qint64 column_end_ms = from_ms;
    TrendColumn current;
    bool gap_pending = false;
    series.for_each_point(from_ms, to_ms, [&](qint64 time_ms, double value) {
        if (time_ms >= column_end_ms) {
            const qint64 next = (time_ms - from_ms) * columns / span;
            if (next != column) {
                if (column >= 0)
                    result[column] = current;
                current = {};
                column = next;
            }
            column_end_ms = from_ms + ((column + 1) * span + columns - 1) / columns;
        }
        if (TrendSeries::is_gap(value)) {
            gap_pending = true;
            return;
        }
        if (!current.has_points) {
            current = {true, gap_pending, value, value, value, value};
        } else {
            current.min = std::min(current.min, value);
            current.max = std::max(current.max, value);
            current.last = value;
        }
        gap_pending = false;
    });
    if (column >= 0)
        result[column] = current;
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
