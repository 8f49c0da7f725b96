#pragma once

#include "monitor_view/readout_state.h"

#include <QFrame>

class QLabel;
class QLineEdit;

// One watched query: its plain name with the query in small type, its latest value large with
// its unit, how old that value is, its severity and its statistics over the plotted span, as the
// Monitor's view hands them (ReadoutState). Its accessible name is the query. The operator
// renames it by a double click on the name or its context menu.
class Readout : public QFrame {
    Q_OBJECT

public:
    Readout(const QString& query, const QString& name);

    const QString& query() const { return query_; }
    QString name() const;
    void set_name(const QString& name);
    // An inline editor over the name; Enter renames, Escape or leaving it keeps the name.
    void start_rename();
    // As wide as the least and greatest of values such as 123.4 need, whatever it shows:
    // readouts keep their places as their values change, and longer lines wrap.
    QSize sizeHint() const override;
    // A failed or old value is greyed and marked "stale"; not normal, a border in the severity's
    // colour, its sign and word. Only what changed is set again.
    void show(const ReadoutState& state);
    Severity severity() const { return shown_.severity; }

signals:
    void renamed(const QString& query, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString query_;
    QLabel* name_label_;
    QLineEdit* name_editor_ = nullptr;
    QLabel* value_label_;
    QLabel* unit_label_;
    QLabel* age_label_;
    QLabel* stale_label_;
    QLabel* statistics_label_;
    QLabel* severity_icon_;
    QLabel* severity_label_;
    ReadoutState shown_;
};
