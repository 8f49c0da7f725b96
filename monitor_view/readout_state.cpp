#include "monitor_view/readout_state.h"

#include "alarms/alarm_text.h"
#include "monitoring/reading_text.h"

#include <QLocale>

#include <algorithm>

namespace {

// The decimals the controller writes a value with: 1 for "25.0".
int decimals_of(const QString& value_text)
{
    const qsizetype point = value_text.indexOf(u'.');
    return point < 0 ? 0 : int(value_text.size() - point - 1);
}

QString statistics_text(const ReadoutInput& input)
{
    if (input.statistics.count == 0 || !input.last_good)
        return {};
    // As the controller writes its values; the mean one decimal finer.
    const int decimals = decimals_of(input.last_good->value_text);
    const QLocale c = QLocale::c();
    // Each figure stays with its name where the line wraps.
    QString text = QStringLiteral("min\u00a0%1  max\u00a0%2")
                       .arg(c.toString(input.statistics.min, 'f', decimals),
                            c.toString(input.statistics.max, 'f', decimals));
    // The mean of a state that is 0 or 1 means nothing to read.
    if (!input.state_reading)
        text += QStringLiteral("  mean\u00a0%1")
                    .arg(c.toString(input.statistics.mean, 'f', decimals + 1));
    // A paused view holds still while the value goes on: the statistics say what they cover.
    return (input.paused_view ? QStringLiteral("in view: ") : QString()) + text;
}

} // namespace

QString shown_value(const Reading& reading)
{
    return is_text(reading) ? readout_line(reading.text) : reading_value_text(reading);
}

QString clock_time_text(const QDateTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString duration_text(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min").arg(seconds / 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

ReadoutState readout_state(const ReadoutInput& input, qint64 now_ms,
                           std::chrono::milliseconds stale_after)
{
    ReadoutState state;
    const QString failure = input.latest ? failure_text(*input.latest) : QString();
    state.failed = !failure.isEmpty();
    state.unparsed = input.latest && is_text(*input.latest);
    if (state.failed) {
        state.value = failure;
    } else if (input.latest) {
        state.value = state.unparsed ? readout_line(input.latest->text) : input.latest->value_text;
        state.unit = input.latest->unit;
    }
    if (input.last_good) {
        const qint64 age_ms = std::max<qint64>(0, now_ms - input.last_good_ms);
        const QString age = duration_text(age_ms / 1000) + QStringLiteral(" ago");
        state.age = state.failed
                        ? QStringLiteral("last %1, %2").arg(shown_value(*input.last_good), age)
                        : age;
        state.age_stale = age_ms > stale_after.count();
    }
    state.stale = state.failed || state.age_stale;
    state.severity = input.severity;
    state.statistics = statistics_text(input);

    QString description;
    if (input.last_good)
        description = shown_value(*input.last_good);
    if (state.failed)
        description =
            input.last_good ? QStringLiteral("%1; last %2").arg(failure, description) : failure;
    // A limit passed is told with its limit and value; invalid is the failure above.
    if (is_limit_alarm(input.severity) && !input.severity_description.isEmpty())
        description = input.severity_description;
    else if (input.severity == Severity::Invalid)
        description = severity_name(input.severity) + QStringLiteral(": ") + description;
    state.description = description;
    return state;
}
