/*
 * Turns the range of a time or value axis into labelled ticks, and settles which range of values a
 * strip shows. For values the order is value_range, then a ValueScale built from its result, then
 * value_ticks or state_ticks on that scale. Both tick builders for numbers search for a step:
 * time_ticks goes up a fixed table until the labels fit, while value_ticks starts from a round
 * step and refines it until there are enough ticks. The label format follows from the step chosen,
 * so neighbouring ticks can be told apart.
 */
#include "monitor_view/plot_axes.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The room between two time labels, in pixels.
constexpr int time_label_spacing = 24;
// The room between two value labels, in multiples of their height.
constexpr double value_tick_spacing = 1.8;
// The share of a strip's automatic range left above and below what is visible.
constexpr double range_margin = 0.08;

// Steps that time ticks land on, aligned to the local clock.
constexpr qint64 second_ms = 1000;
constexpr qint64 minute_ms = 60 * second_ms;
constexpr qint64 hour_ms = 60 * minute_ms;
// Must stay in ascending order: time_ticks takes the first step whose labels fit, and falls back
// on the last one.
constexpr std::array<qint64, 18> time_steps{
    second_ms, 2 * second_ms, 5 * second_ms, 10 * second_ms, 15 * second_ms, 30 * second_ms,
    minute_ms, 2 * minute_ms, 5 * minute_ms, 10 * minute_ms, 15 * minute_ms, 30 * minute_ms,
    hour_ms,   2 * hour_ms,   3 * hour_ms,   6 * hour_ms,    12 * hour_ms,   24 * hour_ms};

// The ticks of the scale `step` apart.
std::vector<ValueTick> ticks_on(const ValueScale& scale, double step)
{
    std::vector<ValueTick> ticks;
    // Starts at the first multiple of the step at or above low: for low 0.3 and step 0.25 that is
    // 2 * 0.25 = 0.5. The millionth of a step added to high keeps a tick right at the top from
    // being lost to the rounding that builds up in v.
    for (double v = std::ceil(scale.low / step) * step; v <= scale.high + step * 1e-6; v += step)
        ticks.push_back({v, scale.y_of(v), tick_label(v, step)});
    return ticks;
}

// The next round step below `step`: 5, 2.5, 2, 1 times a power of ten. 2.5 between 5 and 2 keeps
// the ticks of a low strip as far apart as value_ticks_min of them can be.
double finer_step(double step)
{
    // The 1e-9 keeps a power of ten whose logarithm comes out a hair low in its own decade. The
    // limits below lie between the possible mantissas, so rounding cannot pick the wrong branch: 5
    // gives 2.5, then 2, 1 and 0.5.
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double mantissa = step / power;
    if (mantissa > 4)
        return 2.5 * power;
    if (mantissa > 2.2)
        return 2 * power;
    if (mantissa > 1.5)
        return power;
    return power / 2;
}

} // namespace

QString clock_time_text(qint64 time_ms)
{
    return QDateTime::fromMSecsSinceEpoch(time_ms).toString(QStringLiteral("HH:mm:ss"));
}

double nice_step(double raw)
{
    // raw must be above zero for the logarithm. For 0.03 the power is 0.01; 0.01 and 0.02 are too
    // small, so the result is 0.05. For 7 no factor reaches it and the result is 10.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    return 10 * power;
}

QString tick_label(double value, double step)
{
    // A step of 0.25 starts with one decimal, scales to 2.5, which is not whole, and so gets a
    // second. A step of 20 would give -1, which is raised to 0.
    int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    const double scaled = step * std::pow(10.0, decimals);
    if (std::abs(scaled - std::round(scaled)) > 1e-6 * scaled)
        ++decimals;
    // Rounding must not show -0.
    return QString::number(std::abs(value) < step / 2 ? 0.0 : value, 'f', decimals);
}

std::vector<TimeTick> time_ticks(const TimeAxis& axis, const TimeLabelWidths& widths)
{
    qint64 step = time_steps.back();
    for (const qint64 finer : time_steps) {
        const double widest = finer < minute_ms ? widths.with_seconds : widths.without_seconds;
        // Compares the pixels one step covers with the room a label needs. With 10 minutes on 600
        // pixels and labels 50 and 30 wide, 30 seconds cover 30 pixels where 74 are needed, but a
        // minute covers 60 where 54 are enough.
        if (double(finer) / double(axis.span_ms()) * axis.width >= widest + time_label_spacing) {
            step = finer;
            break;
        }
    }
    const QString format = step < minute_ms ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    const qint64 utc_offset_ms =
        qint64(QDateTime::fromMSecsSinceEpoch(axis.from_ms).offsetFromUtc()) * second_ms;
    // Rounds up to a whole step in local time, then shifts back; a start already on a step is
    // kept. At an offset of two hours and a step of six, a window from 01:00 UTC is at 03:00
    // local, so its first tick is 06:00 local, 04:00 UTC.
    const qint64 first_ms = (axis.from_ms + utc_offset_ms + step - 1) / step * step - utc_offset_ms;
    std::vector<TimeTick> ticks;
    for (qint64 t = first_ms; t < axis.to_ms; t += step)
        ticks.push_back({t, axis.x_of(t), QDateTime::fromMSecsSinceEpoch(t).toString(format)});
    return ticks;
}

std::vector<ValueTick> value_ticks(const ValueScale& scale, double label_height)
{
    // A strip too low for even one label's spacing counts as having room for one, so the raw step
    // never exceeds the range.
    double step =
        nice_step((scale.high - scale.low) /
                  std::max(1.0, scale.area.height() / (label_height * value_tick_spacing)));
    std::vector<ValueTick> ticks = ticks_on(scale, step);
    // Needs high above low, or the steps would shrink without the ticks growing in number. From 1
    // to 9 with a first step of 10 there is no tick; 5 gives one, and 2.5 gives three: 2.5, 5 and
    // 7.5.
    while (int(ticks.size()) < value_ticks_min) {
        step = finer_step(step);
        ticks = ticks_on(scale, step);
    }
    return ticks;
}

std::vector<ValueTick> state_ticks(const ValueScale& scale)
{
    std::vector<ValueTick> ticks;
    for (const auto& [value, label] :
         {std::pair(0.0, QStringLiteral("off")), std::pair(1.0, QStringLiteral("on"))}) {
        if (value >= scale.low && value <= scale.high)
            ticks.push_back({value, scale.y_of(value), label});
    }
    return ticks;
}

std::pair<double, double> value_range(std::optional<std::pair<double, double>> fixed, double lowest,
                                      double highest, bool states)
{
    // Comes before the margin, so a strip that is off throughout spans -0.08 to 1.08. It also
    // turns the reversed infinities of a strip without points into 0 and 1.
    if (states) {
        lowest = std::min(lowest, 0.0);
        highest = std::max(highest, 1.0);
    }
    if (fixed) {
        lowest = std::min(fixed->first, fixed->second);
        highest = std::max(fixed->first, fixed->second);
    } else if (lowest > highest) {
        return {0.0, 1.0}; // nothing visible
    } else {
        const double margin = (highest - lowest) * range_margin;
        lowest -= margin;
        highest += margin;
    }
    // Keeps y_of from dividing by zero, also when both ends of a fixed range are equal. A flat 25
    // gets 24.5 to 25.5, a flat 1000 gets 980 to 1020.
    if (highest - lowest < 1e-9) {
        const double half = std::max(0.5, std::abs(lowest) * 0.02);
        return {lowest - half, highest + half};
    }
    return {lowest, highest};
}

void FixedRanges::set(const QString& unit, std::optional<std::pair<double, double>> range)
{
    if (range)
        ranges_[unit] = *range;
    else
        ranges_.erase(unit);
}

std::optional<std::pair<double, double>> FixedRanges::of(const QString& unit) const
{
    const auto fixed = ranges_.find(unit);
    return fixed == ranges_.end() ? std::nullopt : std::optional(fixed->second);
}
