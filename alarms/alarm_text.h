#pragma once

#include "alarms/alarm_table.h"
#include "alarms/limit_check.h"
#include "alarms/limits.h"
#include "alarms/severity.h"
#include "serial_link/reading.h"

#include <QString>

// The source of the alarm that the controller came back changed.
inline const QString controller_source = QStringLiteral("controller");

// A number as the limits and readings are told: with the decimals of `like` (a reading's
// value_text, "25.00"), at least one.
QString number_text(double value, const QString& like = {});

// "above 30.0 °C high alarm", "below 15.0 °C low warning".
QString limit_text(LimitKind kind, double limit, const QString& unit, const QString& like = {});

// The limit a result passed, in its words; empty when none.
QString limit_text(const LimitResult& result, const Limits& limits, const Reading& reading);

// A reading's value and unit, "31.2 °C"; empty when it holds no value.
QString reading_value_text(const Reading& reading);

// What a readout's accessible description says of its severity: empty when normal,
// "alarm: above 30.0 °C high alarm; 31.2 °C" for a limit passed, "invalid: no reply".
QString severity_description(Severity severity, const QString& limit, const QString& value);

// Where an alarm stands, as its row tells it beside what latched: "active, unacknowledged"; or,
// where its source is active at another severity than the worst that latched, that severity,
// "warning now, unacknowledged"; "cleared, unacknowledged".
QString alarm_row_state_text(const AlarmRecord& alarm);

// How a raised alarm is told in the events and on tavro-send's standard error, by the condition
// raised: "alarm raised: lht? above 30.0 °C high alarm; 31.5 °C".
QString alarm_raised_text(const QString& source, const AlarmCondition& raised);
// "cleared: lht?", "acknowledged: lht?".
QString alarm_cleared_text(const QString& source);
QString alarm_acknowledged_text(const QString& source);
