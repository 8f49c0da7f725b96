#pragma once

#include "alarms/limits.h"
#include "alarms/severity.h"
#include "serial_link/reading.h"

#include <QtGlobal>

#include <optional>

// What a reading's limits make of it: its severity and, when warning or alarm, the limit passed.
struct LimitResult {
    Severity severity = Severity::Normal;
    std::optional<LimitKind> limit;
    bool operator==(const LimitResult&) const = default;
};

// The condition of one reading against its limits, as its readings come: a limit counts as
// passed once its value has held at or beyond it for the delay, and as passed until the value is
// back by more than the deadband; a return to a less severe condition counts at once. A reading
// that holds no value is invalid at once, and leaves what the values before it counted: the
// next value goes on from there, but a condition still waiting for its delay starts again.
// Times are on a steady clock.
class LimitCheck {
public:
    explicit LimitCheck(Limits limits = {});

    // Starts again with new limits: the condition counted so far is forgotten.
    void set_limits(const Limits& limits);
    const Limits& limits() const { return limits_; }

    // A value read at `time_ms`.
    const LimitResult& take_value(qint64 time_ms, double value);
    // A reading that holds no value: no reply, a port error, a device message.
    const LimitResult& take_invalid();
    // A reading: a value goes by take_value; a failure, or a text where limits are set, is
    // invalid; a text of a query without limits (state?) is normal.
    const LimitResult& take(qint64 time_ms, const Reading& reading);

    const LimitResult& result() const { return result_; }

private:
    // The limit the value is at or beyond now, the deadband kept for the one held.
    std::optional<LimitKind> condition_of(double value) const;

    Limits limits_;
    std::optional<LimitKind> condition_; // the latest value's, before the delay
    qint64 condition_since_ms_ = 0;
    LimitResult counted_; // what the values counted, the delay passed
    LimitResult result_;  // counted_, or invalid
};
