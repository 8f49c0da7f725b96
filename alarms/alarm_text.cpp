/*
 * Builds the wording for limits, readings and alarm states, and passes severity names and
 * condition texts to the message functions for raised, cleared and acknowledged alarms. Limits go
 * through number_text(), which copies the decimals of a reading's own text so that limit and value
 * read alike. A limit or value that has nothing to say comes back as an empty string, which
 * severity_description() leaves out when it joins its parts.
 */
#include "alarms/alarm_text.h"

#include "base/messages.h"

#include <QLocale>

#include <algorithm>

QString number_text(double value, const QString& like)
{
    const qsizetype point = like.indexOf(u'.');
    // For "25.00" the point is at 2 and the size is 5, so 5 - 2 - 1 = 2 decimals; "25" has no
    // point and gets 1.
    const int decimals = point < 0 ? 1 : std::max(1, static_cast<int>(like.size() - point - 1));
    return QLocale::c().toString(value, 'f', decimals);
}

QString limit_text(LimitKind kind, double limit, const QString& unit, const QString& like)
{
    const bool high = kind == LimitKind::HighWarning || kind == LimitKind::HighAlarm;
    QString number = number_text(limit, like);
    if (!unit.isEmpty())
        number += u' ' + unit;
    return QStringLiteral("%1 %2 %3")
        .arg(high ? QStringLiteral("above") : QStringLiteral("below"), number,
             limit_kind_name(kind));
}

QString limit_text(const LimitResult& result, const Limits& limits, const Reading& reading)
{
    if (!result.limit)
        return {};
    // The limit named by the result may be unset in `limits`; the text is then empty as well.
    const std::optional<double> limit = limits.limit(*result.limit);
    return limit ? limit_text(*result.limit, *limit, reading.unit, reading.value_text) : QString();
}

QString reading_value_text(const Reading& reading)
{
    if (reading.status != ReadingStatus::Ok)
        return {};
    return reading.unit.isEmpty() ? reading.value_text : reading.value_text + u' ' + reading.unit;
}

QString severity_description(Severity severity, const QString& limit, const QString& value)
{
    if (severity == Severity::Normal)
        return {};
    QStringList parts;
    for (const QString& part : {limit, value})
        if (!part.isEmpty())
            parts.append(part);
    return severity_name(severity) + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

QString alarm_row_state_text(const AlarmRecord& alarm)
{
    // A cleared alarm's current severity is normal and would differ from the latched one, so
    // activity is tested first.
    if (!alarm.active() || alarm.current.severity == alarm.severity)
        return alarm_state_text(alarm.state);
    return QStringLiteral("%1 now, %2")
        .arg(severity_name(alarm.current.severity), alarm.acknowledged()
                                                        ? QStringLiteral("acknowledged")
                                                        : QStringLiteral("unacknowledged"));
}

QString alarm_raised_text(const QString& source, const AlarmCondition& raised)
{
    return message::alarm_raised(severity_name(raised.severity), source, raised.limit,
                                 raised.value);
}

QString alarm_cleared_text(const QString& source)
{
    return message::alarm_cleared(source);
}

QString alarm_acknowledged_text(const QString& source)
{
    return message::alarm_acknowledged(source);
}
