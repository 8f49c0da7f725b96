#include "trend/trend_reduction.h"

std::vector<TrendColumn> reduce_to_columns(const TrendSeries& series, qint64 from_ms, qint64 to_ms,
                                           int columns)
{
    if (columns <= 0 || to_ms <= from_ms)
        return {};
    std::vector<TrendColumn> result(columns);
    const qint64 span = to_ms - from_ms;
    qsizetype start = series.index_from(from_ms);
    const qsizetype end = series.index_from(to_ms);
    // Everything between two values is a gap, so a column's first value has a gap before it
    // where it does not follow the previous value at once.
    qsizetype previous_value = start - 1;
    // Where a column ends is guessed from the points of the one before: as many, when the polls
    // keep their interval.
    qsizetype column_points = 1;
    while (start < end) {
        // The column of the next point, the points in it, and of those its first and last value
        // and what lies between them, from the summary.
        const qint64 column = (series.time_at(start) - from_ms) * columns / span;
        const qint64 column_end_ms = from_ms + ((column + 1) * span + columns - 1) / columns;
        const qsizetype stop = series.index_from(column_end_ms, start + column_points);
        const qsizetype first = series.first_value_in(start, stop);
        if (first < stop) {
            const qsizetype last = series.last_value_in(first, stop);
            const bool gap_before = first > previous_value + 1;
            const auto [min, max] = series.extremes_in(first, last + 1);
            result[column] = {
                true, gap_before, min, max, series.value_at(first), series.value_at(last)};
            previous_value = last;
        }
        column_points = stop - start;
        start = stop;
    }
    return result;
}

TrendStatistics span_statistics(const TrendSeries& series, qint64 from_ms, qint64 to_ms)
{
    const TrendSeries::Values values =
        series.values_in(series.index_from(from_ms), series.index_from(to_ms));
    if (values.count == 0)
        return {};
    return {values.count, values.min, values.max, values.sum / double(values.count)};
}
