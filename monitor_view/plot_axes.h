#pragma once

#include "trend/trend_view.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// A time on the local clock as the plot writes it: "14:03:05".
QString clock_time_text(qint64 time_ms);

// 1, 2 or 5 times a power of ten, at least raw.
double nice_step(double raw);
// A value at a tick `step` apart from the next, with the decimals the step needs (one more for
// 2.5 times a power of ten); never "-0".
QString tick_label(double value, double step);

// The widths of the time labels in the tick font, with and without seconds: "00:00:00", "00:00".
struct TimeLabelWidths {
    double with_seconds = 0;
    double without_seconds = 0;
};

// A time tick, at x on the axis, with its label on the local clock: "14:05", or "14:05:30" for
// steps under a minute.
struct TimeTick {
    qint64 time_ms = 0;
    double x = 0;
    QString label;
};
// The ticks of the axis: on the finest step whose labels keep apart, aligned to the local clock.
std::vector<TimeTick> time_ticks(const TimeAxis& axis, const TimeLabelWidths& widths);

// Where the values of a strip land: `low` on the bottom of its area, `high` on the top.
struct ValueScale {
    QRectF area;
    double low = 0;
    double high = 1;

    double y_of(double value) const
    {
        return area.bottom() - (value - low) / (high - low) * area.height();
    }
};

// A labelled line of a strip's grid.
struct ValueTick {
    double value = 0;
    double y = 0;
    QString label;
};
// The fewest ticks a strip labels, however low it is: enough to read its scale by.
inline constexpr int value_ticks_min = 3;
// The ticks of a strip, on a round step that keeps labels `label_height` high well apart; on a
// strip too low for value_ticks_min so far apart, on the coarsest step that gives that many.
std::vector<ValueTick> value_ticks(const ValueScale& scale, double label_height);
// The ticks of a strip of states: "off" at 0 and "on" at 1, where the scale shows them.
std::vector<ValueTick> state_ticks(const ValueScale& scale);

// The range a strip shows: the fixed one, if given, or [lowest, highest] of what is visible with
// a margin; a flat line gets a range around it, and nothing visible [0, 1]. A strip of states
// always shows both off and on.
std::pair<double, double> value_range(std::optional<std::pair<double, double>> fixed, double lowest,
                                      double highest, bool states);

// The operator's fixed y ranges, by unit; a unit without one follows what is visible.
class FixedRanges {
public:
    // (lowest, highest), in either order; nullopt: follow what is visible.
    void set(const QString& unit, std::optional<std::pair<double, double>> range);
    std::optional<std::pair<double, double>> of(const QString& unit) const;

private:
    std::map<QString, std::pair<double, double>> ranges_;
};
