/*
 * Names the limit kinds, reads and writes the limit that belongs to a kind, and checks that a set
 * of limits is consistent. limits_problem() walks the kinds from lowest to highest through limit()
 * and returns the first problem it meets.
 */
#include "alarms/limits.h"

QString limit_kind_name(LimitKind kind)
{
    switch (kind) {
    case LimitKind::LowAlarm:
        return QStringLiteral("low alarm");
    case LimitKind::LowWarning:
        return QStringLiteral("low warning");
    case LimitKind::HighWarning:
        return QStringLiteral("high warning");
    case LimitKind::HighAlarm:
        break;
    }
    return QStringLiteral("high alarm");
}

QString limit_kind_key(LimitKind kind)
{
    // The key is derived from the displayed name, "low alarm" to "low_alarm", so rewording the
    // name changes the key too.
    return limit_kind_name(kind).replace(u' ', u'_');
}

std::optional<double> Limits::limit(LimitKind kind) const
{
    switch (kind) {
    case LimitKind::LowAlarm:
        return low_alarm;
    case LimitKind::LowWarning:
        return low_warning;
    case LimitKind::HighWarning:
        return high_warning;
    case LimitKind::HighAlarm:
        break;
    }
    return high_alarm;
}

void Limits::set_limit(LimitKind kind, std::optional<double> value)
{
    switch (kind) {
    case LimitKind::LowAlarm:
        low_alarm = value;
        return;
    case LimitKind::LowWarning:
        low_warning = value;
        return;
    case LimitKind::HighWarning:
        high_warning = value;
        return;
    case LimitKind::HighAlarm:
        high_alarm = value;
        return;
    }
}

bool Limits::any() const
{
    // Tests presence, not value: a limit of 0 counts, while a deadband or delay alone does not.
    return low_alarm || low_warning || high_warning || high_alarm;
}

QString limits_problem(const Limits& limits)
{
    // From the lowest up, each set limit must not lie below one set beneath it.
    std::optional<LimitKind> below;
    for (LimitKind kind : limit_kinds) {
        const std::optional<double> value = limits.limit(kind);
        if (!value)
            continue;
        // Equal limits pass. With low warning 15, no high warning and high alarm 10, `below` is
        // still the low warning, and 10 < 15 is reported.
        if (below && *value < *limits.limit(*below))
            return QStringLiteral("the %1 %2 is below the %3 %4")
                .arg(limit_kind_name(kind), QString::number(*value), limit_kind_name(*below),
                     QString::number(*limits.limit(*below)));
        below = kind;
    }
    if (limits.deadband < 0)
        return QStringLiteral("the deadband %1 is negative").arg(limits.deadband);
    if (limits.delay.count() < 0)
        return QStringLiteral("the delay %1 s is negative").arg(limits.delay.count() / 1000.0);
    return {};
}
