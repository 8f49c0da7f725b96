/*
 * Remembers the last usable reading of each compared query and, after port_lost(), checks the next
 * usable one against it. A loss puts the remembered queries on a waiting list, and take() strikes
 * a query off when it compares it, so a change is reported once per loss.
 */
#include "alarms/controller_comparison.h"

#include "alarms/alarm_text.h"

namespace {

QString shown(const Reading& reading)
{
    return reading.status == ReadingStatus::Ok ? reading_value_text(reading)
                                               : reading.text.simplified();
}

} // namespace

QString setting_change_text(const SettingChange& change)
{
    return QStringLiteral("%1 %2 \u2192 %3").arg(change.query, change.before, change.after);
}

ControllerComparison::ControllerComparison(QStringList compared_queries)
    : compared_queries_(std::move(compared_queries))
{
}

std::optional<SettingChange> ControllerComparison::take(const QString& query,
                                                        const Reading& reading)
{
    // Only a setting's value, or its text (tune?), says what the controller holds.
    if (!compared_queries_.contains(query) ||
        (reading.status != ReadingStatus::Ok && reading.status != ReadingStatus::Unparsed))
        return std::nullopt;
    std::optional<SettingChange> change;
    const auto last = last_.find(query);
    // A failed reading has returned above, so its query still waits. The old reading must be used
    // before last_ is overwritten below.
    if (awaited_.removeOne(query) && last != last_.end() && !same_reading(last->second, reading))
        change = SettingChange{query, shown(last->second), shown(reading)};
    last_[query] = reading;
    return change;
}

void ControllerComparison::port_lost()
{
    // Clearing first keeps a second loss from listing a query twice.
    awaited_.clear();
    for (const auto& [query, reading] : last_)
        awaited_.append(query);
}
