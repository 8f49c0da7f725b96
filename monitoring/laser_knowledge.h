#pragma once

#include "monitoring/laser_lamp.h"
#include "serial_link/reading.h"

#include <QString>

// The laser's emission as far as the console knows: the latest word on it, either a reply to
// ld? that reads on or off as the Monitor's lamp reads it (polled by the Monitor, or sent from
// the main window), or an ld= the operator sent from the main window that the controller
// answered "done" (ld= and ld=0 off, any other number on). A reply that failed or says neither,
// and a command the controller refused, leave the word as it was: nothing since has said
// otherwise. Unknown until the first word.
class LaserKnowledge {
public:
    // A command sent from the main window, with its reply's first line as the Received pane
    // shows it (SendCycle::exchanged).
    void take_command(const QString& command, const QString& reply_first_line);
    void take_reading(const Reading& ld);

    LaserState state() const { return state_; }

private:
    LaserState state_ = LaserState::Unknown;
};
