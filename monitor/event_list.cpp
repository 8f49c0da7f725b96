#include "monitor/event_list.h"

#include "monitor_view/readout_state.h"
#include "monitoring/monitor_session.h"

namespace {

// As many as an operator scrolls through; the session keeps more, and the log all.
constexpr int shown_events = 2000;

QString event_line(const Event& event)
{
    return clock_time_text(event.wall_time) + QStringLiteral("  ") + event.text;
}

} // namespace

EventList::EventList(MonitorSession& session, QWidget* parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("event_list"));
    setAccessibleName(QStringLiteral("Events"));
    setUniformItemSizes(true);
    setMinimumHeight(fontMetrics().height() * 4);
    const EventRecord& events = session.events();
    for (int index = 0; index < std::min(events.size(), shown_events); ++index)
        addItem(event_line(events.newest(index)));
    connect(&session, &MonitorSession::event_recorded, this, [this](const Event& event) {
        insertItem(0, event_line(event));
        item(0)->setToolTip(event.wall_time.toString(Qt::ISODate) + u' ' + event.text);
        if (count() > shown_events)
            delete takeItem(count() - 1);
    });
}
