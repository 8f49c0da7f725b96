#pragma once

#include "alarms/severity.h"

#include <QString>

#include <chrono>
#include <optional>

// The four limits a reading can have, from the lowest.
enum class LimitKind { LowAlarm, LowWarning, HighWarning, HighAlarm };

// "low alarm", "low warning", "high warning", "high alarm".
QString limit_kind_name(LimitKind kind);
// The key of the limit in the limits file: "low_alarm", "low_warning", ...
QString limit_kind_key(LimitKind kind);

inline constexpr LimitKind limit_kinds[] = {LimitKind::LowAlarm, LimitKind::LowWarning,
                                            LimitKind::HighWarning, LimitKind::HighAlarm};

// The severity of a reading that passed a limit of this kind: alarm or warning.
inline Severity limit_severity(LimitKind kind)
{
    return kind == LimitKind::LowAlarm || kind == LimitKind::HighAlarm ? Severity::Alarm
                                                                       : Severity::Warning;
}

// The limits of one numeric reading, each optional. A value at or beyond a limit has passed it.
struct Limits {
    std::optional<double> low_alarm;
    std::optional<double> low_warning;
    std::optional<double> high_warning;
    std::optional<double> high_alarm;
    // A passed limit counts as passed until the value is back by more than this (hysteresis),
    // so that a value hovering at a limit does not raise and clear at every poll.
    double deadband = 0;
    // A passed limit counts only once it has held this long.
    std::chrono::milliseconds delay{0};

    std::optional<double> limit(LimitKind kind) const;
    void set_limit(LimitKind kind, std::optional<double> value);
    // Whether any limit is set.
    bool any() const;
    bool operator==(const Limits&) const = default;
};

// Why these limits cannot be used, in the operator's words ("the high warning 28 is above the
// high alarm 27"); empty when they can. Each limit must lie within the ones outside it, and the
// deadband and delay must not be negative.
QString limits_problem(const Limits& limits);
