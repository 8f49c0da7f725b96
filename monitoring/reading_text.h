#pragma once

#include "serial_link/reading.h"

#include <QString>

// A reply's text on one line, cut where it would not fit a readout: a device that babbles
// sends up to 64 kB.
QString readout_line(QString text);

// A reply that came but holds no value of its query: it is shown as text.
bool is_text(const Reading& reading);

// How a failed poll reads where its value would be ("no reply", "port not available", the
// controller's message); empty for a value or a text.
QString failure_text(const Reading& reading);
