/*
 * Walks the record from the newest event back to the latest acknowledge, counting the kinds it
 * tells on the way, and hands the counts and the time it stopped at to the message.
 */
#include "monitor_view/event_summary.h"

#include "base/messages.h"
#include "monitor_view/readout_state.h"

QString event_summary(const EventRecord& events)
{
    if (events.empty())
        return {};
    int alarms = 0;
    int warnings = 0;
    int port_losses = 0;
    int outside_changes = 0;
    // The oldest event, for when the loop meets no acknowledge; the index is valid because an
    // empty record has returned above.
    const Event* since = &events.newest(events.size() - 1);
    for (int index = 0; index < events.size(); ++index) {
        const Event& event = events.newest(index);
        // Tested before the switch, where a break would leave only the switch and older events
        // would be counted too.
        if (event.kind == EventKind::AlarmAcknowledged) {
            since = &event;
            break;
        }
        switch (event.kind) {
        case EventKind::AlarmRaised:
            if (event.severity == Severity::Alarm)
                ++alarms;
            else
                ++warnings;
            break;
        case EventKind::PortLost:
            ++port_losses;
            break;
        case EventKind::ControllerChanged:
            ++outside_changes;
            break;
        default:
            break;
        }
    }
    return message::events_since(clock_time_text(since->wall_time), alarms, warnings, port_losses,
                                 outside_changes);
}
