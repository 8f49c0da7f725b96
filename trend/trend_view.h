#pragma once

#include "trend/trend_series.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <utility>

// The narrowest and the widest time the plot can show.
inline constexpr std::chrono::milliseconds kFinestView = std::chrono::seconds(10);
inline constexpr std::chrono::milliseconds kWidestView = std::chrono::hours(24);

// A time window [from_ms, to_ms) laid across `width` pixels from `left`, in `columns` columns:
// the pixel columns the plot reduces its series to. A point at t falls in the column
// floor((t - from_ms) * columns / (to_ms - from_ms)), as reduce_to_columns has it.
struct TimeAxis {
    qint64 from_ms = 0;
    qint64 to_ms = 1;
    double left = 0;
    double width = 1;
    int columns = 1;

    qint64 span_ms() const { return to_ms - from_ms; }
    double x_of(qint64 time_ms) const;
    // The time at x, to the millisecond; outside the width, beyond the window.
    qint64 time_at(double x) const;
    // The column a time falls in; outside [0, columns) for a time outside the window.
    int column_of(qint64 time_ms) const;
    // The column under x, kept within [0, columns).
    int column_at(double x) const;
    double x_of_column(int column) const { return left + (column + 0.5) * width / columns; }
    // The times [from, to) whose points fall in `column`.
    std::pair<qint64, qint64> column_window(int column) const;
};

// What a cursor reads of a series in a column: the min and max of the values that fell in it;
// where none did, the latest value before it, unless a failed poll came after that value or it
// lies before `shown_from_ms`, where the plot draws nothing.
struct CursorReading {
    double min = 0;
    double max = 0;
    friend bool operator==(const CursorReading&, const CursorReading&) = default;
};
std::optional<CursorReading> cursor_reading(const TrendSeries& series, qint64 shown_from_ms,
                                            std::pair<qint64, qint64> column);

// Which time the plot shows: the live span ending now, that span paused at its end, or a window
// the operator zoomed or panned to, which no longer follows the newest data. Every window stays
// within the retention of the series, [now - kWidestView, now], and between kFinestView and
// kWidestView wide.
class TrendView {
public:
    void set_span(std::chrono::milliseconds span) { span_ = span; }
    std::chrono::milliseconds span() const { return span_; }
    // Paused at `now_ms`, the live window keeps its end; resumed, it ends now again.
    void set_paused(bool paused, qint64 now_ms);
    bool paused() const { return paused_end_ms_.has_value(); }
    bool zoomed() const { return zoomed_.has_value(); }

    // [from_ms, to_ms) shown at now_ms. Live, it ends just after now, so that a reading taken now
    // shows.
    std::pair<qint64, qint64> window(qint64 now_ms) const;

    // Shows [from_ms, to_ms), in either order, widened about its middle to kFinestView.
    void zoom_to(qint64 from_ms, qint64 to_ms, qint64 now_ms);
    // Scales the window about `anchor_ms`, which stays where it is on the axis: a factor below 1
    // zooms in.
    void zoom_around(qint64 anchor_ms, double factor, qint64 now_ms);
    // Moves the window later by delta_ms (earlier when negative), keeping its width.
    void pan_by(qint64 delta_ms, qint64 now_ms);
    // Follows the newest data again, or the paused end.
    void back_to_live() { zoomed_.reset(); }

private:
    // [from, to) made a window the plot can show at now_ms.
    static std::pair<qint64, qint64> bounded(qint64 from_ms, qint64 to_ms, qint64 now_ms);

    std::chrono::milliseconds span_ = std::chrono::minutes(10);
    std::optional<qint64> paused_end_ms_;
    std::optional<std::pair<qint64, qint64>> zoomed_;
};

// A value as the series keeps it (a float), in the fewest digits that give it back: 31.5.
QString trend_value_text(double value);
// A cursor's reading with its unit: "31.5 °C", or a column's "31.2–31.6 °C".
QString cursor_reading_text(const CursorReading& reading, const QString& unit);
