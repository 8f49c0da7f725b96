#pragma once

#include <QString>

#include <optional>

// How far a reading is from normal, in the control room's order: normal, warning (a warning
// limit passed), alarm (an alarm limit passed), invalid (no reading: no reply, a port error, a
// device message). Invalid says the value cannot be trusted, not that it is bad: it is shown
// apart from a limit alarm, and it ranks above alarm only so that the worst of several
// readings tells that one of them is unknown.
enum class Severity { Normal, Warning, Alarm, Invalid };

// "normal", "warning", "alarm", "invalid": the word the readouts, the alarm list, tavro-send's
// JSON and its standard error use.
QString severity_name(Severity severity);
std::optional<Severity> severity_from_name(const QString& name);

// Warning or alarm: a limit was passed.
inline bool is_limit_alarm(Severity severity)
{
    return severity == Severity::Warning || severity == Severity::Alarm;
}

// The worse of the two, invalid above alarm above warning above normal.
inline Severity worse(Severity a, Severity b)
{
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}
