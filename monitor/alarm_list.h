#pragma once

#include "alarms/alarm_table.h"

#include <QWidget>

#include <functional>

class MonitorSession;
class QPushButton;
class QTableWidget;

// The alarms waiting for the operator: each active or unacknowledged alarm of the session, the
// newest first, with the time it was raised, its name, value, limit, severity and state; and
// Acknowledge (the selected ones), Acknowledge all, and Silence, which stops the sound and
// acknowledges nothing.
class AlarmList : public QWidget {
    Q_OBJECT

public:
    // The name an alarm's source is shown by: a readout's name for a query.
    using SourceName = std::function<QString(const QString& source)>;

    // The session outlives the list.
    AlarmList(MonitorSession& session, SourceName source_name, QWidget* parent = nullptr);

    // The rows afresh from the session.
    void refresh();
    // The alarm of each row, top to bottom.
    std::vector<AlarmId> shown() const;

private:
    std::vector<AlarmId> selected_ids() const;
    void acknowledge_selected();
    void enable_buttons();

    MonitorSession& session_;
    SourceName source_name_;
    QTableWidget* table_;
    QPushButton* acknowledge_button_;
    QPushButton* acknowledge_all_button_;
    QPushButton* silence_button_;
};
