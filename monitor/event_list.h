#pragma once

#include <QListWidget>

class MonitorSession;

// The session's events, the newest at the top: the time and what happened.
class EventList : public QListWidget {
    Q_OBJECT

public:
    // The session outlives the list.
    explicit EventList(MonitorSession& session, QWidget* parent = nullptr);
};
