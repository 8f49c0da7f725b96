#pragma once

#include "alarms/severity.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <vector>

// What changes the meaning of the readings around it.
enum class EventKind {
    PollingStarted,
    PollingStopped,
    IntervalChanged,
    PortLost,
    PortBack,
    AlarmRaised,
    AlarmCleared,
    AlarmAcknowledged,
    Silenced,
    Command,           // sent from the main window while the Monitor runs
    ControllerChanged, // the controller came back changed after a loss of the port
};

struct Event {
    qint64 time_ms = 0; // on the session's trend time: the time axis of the series and the plot
    QDateTime wall_time;
    EventKind kind = EventKind::PollingStarted;
    QString query; // the query it concerns, if any
    QString text;  // in the operator's words: "polling started, every 1 s"
    // What an alarm raised was raised as; normal for any other event.
    Severity severity = Severity::Normal;
};

// The session's events, the oldest dropped past `capacity`.
class EventRecord {
public:
    static constexpr int capacity = 10000;

    void add(Event event);
    int size() const { return static_cast<int>(events_.size()); }
    bool empty() const { return events_.empty(); }
    // 0 is the newest.
    const Event& newest(int index) const { return events_[events_.size() - 1 - index]; }
    // Those from `from_ms` to `to_ms`, oldest first: the plot's markers.
    std::vector<const Event*> between(qint64 from_ms, qint64 to_ms) const;

private:
    std::deque<Event> events_; // oldest first
};
