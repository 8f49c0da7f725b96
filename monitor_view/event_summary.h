#pragma once

#include "monitoring/event_record.h"

#include <QString>

// What happened since the operator last acknowledged an alarm, or, before any acknowledge, from
// the oldest event kept on (the first start of polling, until the record drops it): the alarms
// raised by severity, the port losses and the controller's changes that this console did not
// make. "since 22:10:05: 4 alarms, 2 warnings, 1 port loss, 1 change outside this console",
// "Nothing since 22:10:05"; empty while there is no event.
QString event_summary(const EventRecord& events);
