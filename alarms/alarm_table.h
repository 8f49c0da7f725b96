#pragma once

#include "alarms/severity.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <vector>

using AlarmId = quint64;

// Where an alarm stands. An alarm stays in the table until it has been both acknowledged and
// cleared, in either order; acknowledged and cleared, it is gone.
enum class AlarmState {
    ActiveUnacknowledged, // its condition holds, and no one has acknowledged it
    ActiveAcknowledged,   // its condition still holds
    ClearedUnacknowledged // its condition has gone, and no one has acknowledged it
};

// "active, unacknowledged", "active, acknowledged", "cleared, unacknowledged".
QString alarm_state_text(AlarmState state);

// What raised an alarm, now: the severity of its source, the value read and the limit passed.
struct AlarmCondition {
    Severity severity = Severity::Normal;
    QString value; // "31.2 °C"
    QString limit; // "above 30.0 °C high alarm"
};

// One alarm of the table: what latched and what holds now, each as it is.
struct AlarmRecord {
    AlarmId id = 0;
    QString source;  // the query, a pair's key or controller_source
    QString subject; // of the controller's alarms, the setting that changed; else empty
    // What latched: the worst condition since the alarm was raised (or last acknowledged), when
    // that condition was raised, on the caller's steady clock and on the wall clock, and at what
    // value.
    qint64 raised_ms = 0;
    QDateTime raised_at;
    Severity severity = Severity::Warning;
    QString value;
    QString limit;
    // Its source's condition now: normal, with no value, once cleared.
    AlarmCondition current;
    AlarmState state = AlarmState::ActiveUnacknowledged;

    bool active() const { return state != AlarmState::ClearedUnacknowledged; }
    bool acknowledged() const { return state == AlarmState::ActiveAcknowledged; }
};

// What a source's condition did to the table.
enum class AlarmChange {
    None, // nothing the operator need hear
    // A new alarm, one that came back, or one whose source went into a worse band than it was
    // in: it waits to be acknowledged.
    Raised,
    Updated, // the condition of an active alarm changed otherwise
    Cleared, // its condition has gone: it stays until acknowledged, or is gone if it was
};

// The latching alarms, one at most for each source.
class AlarmTable {
public:
    // The condition of `source` now. Warning or alarm raises its alarm, or updates it; normal
    // clears it; invalid leaves it as it stands: a reading that failed proves nothing. Every
    // excursion into a worse band is raised, whether or not an earlier raise waits.
    AlarmChange update(const QString& source, const AlarmCondition& condition, qint64 time_ms,
                       const QDateTime& wall_time);
    // An alarm raised and cleared at once (the controller came back changed): it stays until
    // acknowledged. One waits at most for each source and subject: another raise while it waits
    // takes its place, as the latest, so that a setting that keeps changing fills no table.
    AlarmId raise_cleared(const QString& source, const QString& subject, Severity severity,
                          const QString& value, const QString& limit, qint64 time_ms,
                          const QDateTime& wall_time);

    // Whether it changed anything: an active alarm becomes acknowledged, a cleared one goes.
    bool acknowledge(AlarmId id);
    // The alarms it acknowledged, in the table's order.
    std::vector<AlarmId> acknowledge_all();

    // The alarms in the order they were raised, oldest first.
    const std::vector<AlarmRecord>& records() const { return records_; }
    const AlarmRecord* find(AlarmId id) const;
    const AlarmRecord* find_source(const QString& source) const;
    bool any_unacknowledged() const;

private:
    std::vector<AlarmRecord> records_;
    AlarmId next_id_ = 1;
};
