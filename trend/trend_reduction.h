#pragma once

#include "trend/trend_series.h"

#include <vector>

// The points of a series that fall in one pixel column of a plot. A plot draws a stroke from min
// to max and joins last to the next column's first, so its cost follows its width, not the
// number of points.
struct TrendColumn {
    bool has_points = false; // a value fell in the column; the rest holds only then
    bool gap_before = false; // a failed poll lies between the previous value and first
    double min = 0;
    double max = 0;
    double first = 0;
    double last = 0;
    friend bool operator==(const TrendColumn&, const TrendColumn&) = default;
};

// The window [from_ms, to_ms) cut into equal columns: a point at t falls in column
// floor((t - from_ms) * columns / (to_ms - from_ms)). The series' summary gives what lies inside
// a column, so the cost follows the columns, not the points.
std::vector<TrendColumn> reduce_to_columns(const TrendSeries& series, qint64 from_ms, qint64 to_ms,
                                           int columns);

// The values in [from_ms, to_ms), gaps left out, from the series' summary; min, max and mean are
// 0 when count is 0.
struct TrendStatistics {
    qsizetype count = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
};

TrendStatistics span_statistics(const TrendSeries& series, qint64 from_ms, qint64 to_ms);
