/*
 * Maps severities to their words and back, the way back by comparing with each word in turn.
 */
#include "alarms/severity.h"

QString severity_name(Severity severity)
{
    switch (severity) {
    case Severity::Normal:
        return QStringLiteral("normal");
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Alarm:
        return QStringLiteral("alarm");
    case Severity::Invalid:
        break;
    }
    return QStringLiteral("invalid");
}

std::optional<Severity> severity_from_name(const QString& name)
{
    // A severity added to the enum must be listed here too. The match is exact, including case.
    for (Severity severity :
         {Severity::Normal, Severity::Warning, Severity::Alarm, Severity::Invalid})
        if (severity_name(severity) == name)
            return severity;
    return std::nullopt;
}
