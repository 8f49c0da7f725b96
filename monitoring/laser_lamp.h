#pragma once

#include "commands/command_list.h"
#include "serial_link/reading.h"

#include <QString>

#include <optional>

// The lamp follows laser_query, and shows state_query's text beneath.

enum class LaserState { On, Off, Unknown };

struct LaserLamp {
    LaserState state = LaserState::Unknown;
    QString reason; // why it is unknown; empty otherwise

    // "on", "off" or "unknown: <reason>".
    QString description() const;
    bool operator==(const LaserLamp&) const = default;
};

// What the lamp shows: on or off from the latest reading of ld? (ld<TAB>1, ld<TAB>0), unknown
// with its reason when ld? is not polled, has not answered yet, failed, answered something
// else, or its latest value is older than the readouts call current.
LaserLamp laser_lamp(bool polled, const std::optional<Reading>& latest, bool stale);

// The state? reply's lines ("state<TAB>standby", "mode<TAB>pulsed") as one line of text,
// "state: standby   mode: pulsed"; a failed poll as its failure.
QString state_line(const Reading& reading);
