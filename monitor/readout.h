#pragma once

#include "alarms/severity.h"
#include "serial_link/reading.h"
#include "trend/trend_reduction.h"

#include <QDateTime>
#include <QFrame>

#include <chrono>
#include <optional>

class QLabel;
class QLineEdit;

// One watched query: its plain name with the query in small type, its latest value large with
// its unit, how old that value is, and its statistics over the plotted span. A failed poll
// shows in the value's place; the last good value moves to the small line, with its age. A
// value that failed or grew old is greyed and marked "stale". Its accessible name is the
// query, its description the latest value, or the failure followed by the last good value.
// Not normal, the description starts with the severity's word. The operator renames it by a
// double click on the name or its context menu.
class Readout : public QFrame {
    Q_OBJECT

public:
    // A state reading (is_state_query) shows no mean.
    Readout(const QString& query, const QString& name, bool state_reading);

    const QString& query() const { return query_; }
    QString name() const;
    // An inline editor over the name; Enter renames, Escape or leaving it keeps the name.
    void start_rename();
    // As wide as the least and greatest of values such as 123.4 need, whatever it shows:
    // readouts keep their places as their values change, and longer lines wrap.
    QSize sizeHint() const override;
    void show_reading(const QDateTime& time, const Reading& reading);
    // The age as of `now`, greyed once it is older than `stale_after`.
    void show_age(const QDateTime& now, std::chrono::milliseconds stale_after);
    // The severity of its latest reading, with what the session says of it ("alarm: above 30.0 °C
    // high alarm; 31.2 °C"): a border in its colour, its sign and word, and the description.
    void show_severity(Severity severity, const QString& description);
    Severity severity() const { return severity_; }
    // The statistics of the plotted span; of a paused view, marked as such.
    void show_statistics(const TrendStatistics& statistics, bool paused_view);

signals:
    void renamed(const QString& query, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void describe();
    void set_stale(bool stale);

    QString query_;
    bool state_reading_;
    QLabel* name_label_;
    QLineEdit* name_editor_ = nullptr;
    QLabel* value_label_;
    QLabel* unit_label_;
    QLabel* age_label_;
    QLabel* stale_label_;
    QLabel* statistics_label_;
    QLabel* severity_icon_;
    QLabel* severity_label_;
    Severity severity_ = Severity::Normal;
    QString severity_description_;
    std::optional<Reading> last_good_;
    QDateTime last_good_time_;
    QString failure_; // what the latest poll gave instead of a value
};
