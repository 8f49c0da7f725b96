#include "alarms/limit_check.h"

#include <algorithm>
#include <cmath>

namespace {

Severity severity_of(std::optional<LimitKind> limit)
{
    return limit ? limit_severity(*limit) : Severity::Normal;
}

} // namespace

LimitCheck::LimitCheck(Limits limits)
    : limits_(std::move(limits))
{
}

void LimitCheck::set_limits(const Limits& limits)
{
    *this = LimitCheck(limits);
}

std::optional<LimitKind> LimitCheck::condition_of(double value) const
{
    const double deadband = limits_.deadband;
    // Back by just the deadband is not back by more: 27 - 0.1 and a reading of 26.9 may differ
    // by a rounding only, so a part in 10^9 of slack keeps a limit held there.
    const double slack = 1e-9 * std::max(1.0, std::abs(value));
    const auto within_below = [&](double high) { return value >= high - deadband - slack; };
    const auto within_above = [&](double low) { return value <= low + deadband + slack; };
    const auto held = [this](std::initializer_list<LimitKind> kinds) {
        for (LimitKind kind : kinds)
            if (condition_ == kind)
                return true;
        return false;
    };
    // The alarms first: past an alarm limit is past the warning limit on its side too.
    if (const auto high = limits_.high_alarm;
        high && (value >= *high || (held({LimitKind::HighAlarm}) && within_below(*high))))
        return LimitKind::HighAlarm;
    if (const auto low = limits_.low_alarm;
        low && (value <= *low || (held({LimitKind::LowAlarm}) && within_above(*low))))
        return LimitKind::LowAlarm;
    if (const auto high = limits_.high_warning;
        high && (value >= *high ||
                 (held({LimitKind::HighWarning, LimitKind::HighAlarm}) && within_below(*high))))
        return LimitKind::HighWarning;
    if (const auto low = limits_.low_warning;
        low && (value <= *low ||
                (held({LimitKind::LowWarning, LimitKind::LowAlarm}) && within_above(*low))))
        return LimitKind::LowWarning;
    return std::nullopt;
}

const LimitResult& LimitCheck::take_value(qint64 time_ms, double value)
{
    const std::optional<LimitKind> condition = condition_of(value);
    if (condition != condition_) {
        condition_ = condition;
        condition_since_ms_ = time_ms;
    }
    const Severity severity = severity_of(condition);
    // A worse condition waits for its delay; a better one counts at once.
    if (static_cast<int>(severity) <= static_cast<int>(counted_.severity) ||
        time_ms - condition_since_ms_ >= limits_.delay.count())
        counted_ = {severity, condition};
    result_ = counted_;
    return result_;
}

const LimitResult& LimitCheck::take_invalid()
{
    // A condition still waiting for its delay may not have held while nothing was read.
    condition_ = counted_.limit;
    result_ = {Severity::Invalid, std::nullopt};
    return result_;
}

const LimitResult& LimitCheck::take(qint64 time_ms, const Reading& reading)
{
    if (reading.status == ReadingStatus::Ok)
        return take_value(time_ms, reading.value);
    if (reading.status == ReadingStatus::Unparsed && !limits_.any()) {
        result_ = counted_;
        return result_;
    }
    return take_invalid();
}
