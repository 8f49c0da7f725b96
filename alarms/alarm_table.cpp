/*
 * Holds the alarm records in one vector and moves each through its states as conditions come, go
 * and are acknowledged. update() matches a record by source and keeps two things apart: the
 * latched fields, from a condition that raised it, and current, which follows each normal, warning
 * or alarm condition. raise_cleared() adds records that start out cleared. Acknowledging and
 * clearing may come in either order, and whichever comes second erases the record.
 */
#include "alarms/alarm_table.h"

#include <algorithm>
#include <utility>

QString alarm_state_text(AlarmState state)
{
    switch (state) {
    case AlarmState::ActiveUnacknowledged:
        return QStringLiteral("active, unacknowledged");
    case AlarmState::ActiveAcknowledged:
        return QStringLiteral("active, acknowledged");
    case AlarmState::ClearedUnacknowledged:
        break;
    }
    return QStringLiteral("cleared, unacknowledged");
}

AlarmChange AlarmTable::update(const QString& source, const AlarmCondition& condition,
                               qint64 time_ms, const QDateTime& wall_time)
{
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [&](const AlarmRecord& r) { return r.source == source; });
    if (condition.severity == Severity::Invalid)
        return AlarmChange::None;
    if (condition.severity == Severity::Normal) {
        // A source without a record, or one already cleared, reports nothing, so each clearing is
        // told once.
        if (found == records_.end() || !found->active())
            return AlarmChange::None;
        found->current = {};
        if (found->acknowledged())
            records_.erase(found);
        else
            found->state = AlarmState::ClearedUnacknowledged;
        return AlarmChange::Cleared;
    }
    const auto latch = [&](AlarmRecord& record) {
        record.raised_ms = time_ms;
        record.raised_at = wall_time;
        record.severity = condition.severity;
        record.value = condition.value;
        record.limit = condition.limit;
    };
    if (found == records_.end()) {
        // The record's default state, ActiveUnacknowledged, is the one a new alarm needs.
        AlarmRecord& record = records_.emplace_back();
        record.id = next_id_++;
        record.source = source;
        latch(record);
        record.current = condition;
        return AlarmChange::Raised;
    }
    AlarmRecord& record = *found;
    // After a clearing the previous condition is normal, so a returning warning or alarm compares
    // as worse and is raised again.
    const AlarmCondition before = std::exchange(record.current, condition);
    // At the same or a milder severity the latched fields stay: an alarm raised at 31.0 that goes
    // on to 32.0 returns Updated, with 31.0 still latched.
    if (static_cast<int>(condition.severity) <= static_cast<int>(before.severity))
        return before.severity == condition.severity && before.value == condition.value &&
                       before.limit == condition.limit
                   ? AlarmChange::None
                   : AlarmChange::Updated;
    // A milder condition that comes back while a worse one waits to be acknowledged leaves
    // the worse one latched.
    if (record.acknowledged() ||
        static_cast<int>(condition.severity) >= static_cast<int>(record.severity))
        latch(record);
    // An acknowledgement does not cover a later worsening: an acknowledged alarm that falls to
    // warning and climbs back to alarm waits again.
    record.state = AlarmState::ActiveUnacknowledged;
    return AlarmChange::Raised;
}

AlarmId AlarmTable::raise_cleared(const QString& source, const QString& subject, Severity severity,
                                  const QString& value, const QString& limit, qint64 time_ms,
                                  const QDateTime& wall_time)
{
    auto waiting = std::find_if(records_.begin(), records_.end(), [&](const AlarmRecord& r) {
        return r.source == source && r.subject == subject && !r.active();
    });
    if (waiting == records_.end()) {
        waiting = records_.insert(records_.end(), AlarmRecord{});
        waiting->id = next_id_++;
        waiting->source = source;
        waiting->subject = subject;
        waiting->state = AlarmState::ClearedUnacknowledged;
    }
    // A record already waiting keeps its id and its place; the newest values overwrite the latched
    // ones even when milder.
    waiting->raised_ms = time_ms;
    waiting->raised_at = wall_time;
    waiting->severity = severity;
    waiting->value = value;
    waiting->limit = limit;
    return waiting->id;
}

bool AlarmTable::acknowledge(AlarmId id)
{
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [id](const AlarmRecord& r) { return r.id == id; });
    if (found == records_.end() || found->acknowledged())
        return false;
    if (found->active())
        found->state = AlarmState::ActiveAcknowledged;
    else
        records_.erase(found);
    return true;
}

std::vector<AlarmId> AlarmTable::acknowledge_all()
{
    // The ids are gathered first because acknowledge() erases cleared records, which would
    // invalidate a loop over records_.
    std::vector<AlarmId> waiting;
    for (const AlarmRecord& record : records_)
        if (!record.acknowledged())
            waiting.push_back(record.id);
    for (AlarmId id : waiting)
        acknowledge(id);
    return waiting;
}

const AlarmRecord* AlarmTable::find(AlarmId id) const
{
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [id](const AlarmRecord& r) { return r.id == id; });
    // The pointer goes into the vector, so adding or erasing a record may leave it dangling.
    return found == records_.end() ? nullptr : &*found;
}

const AlarmRecord* AlarmTable::find_source(const QString& source) const
{
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [&](const AlarmRecord& r) { return r.source == source; });
    return found == records_.end() ? nullptr : &*found;
}

bool AlarmTable::any_unacknowledged() const
{
    return std::any_of(records_.begin(), records_.end(),
                       [](const AlarmRecord& r) { return !r.acknowledged(); });
}
