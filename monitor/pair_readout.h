#pragma once

#include "alarms/pair_check.h"

#include <QDateTime>
#include <QFrame>

#include <functional>
#include <map>
#include <vector>

class MonitorSession;
class QLabel;
class QVBoxLayout;

// One pair, set against actual: the actual value large with its name, the set value beside it,
// the difference Δ with its sign, and "settled", "settling" or "out of tolerance" with the time
// since the set value last changed. Its accessible name is "Pair " and the pair's key; its
// description says all of that in one line.
class PairReadout : public QFrame {
    Q_OBJECT

public:
    PairReadout(const Pair& pair, const QString& actual_name);

    // `decimals_like` is a value as the controller writes the actual query's ("24.31");
    // `set_unit` the set value's unit, for when the actual one has none to tell. Stale, when
    // either value is older than three intervals, its values are greyed and marked "stale".
    void show_state(const PairState& state, const QString& decimals_like, const QString& set_unit,
                    bool stale);

private:
    QLabel* value_label_;
    QLabel* unit_label_;
    QLabel* set_label_;
    QLabel* difference_label_;
    QLabel* condition_label_;
    QLabel* severity_label_;
    QLabel* stale_label_;
    Severity severity_ = Severity::Normal;
};

// The session's pairs, one readout each, following the pairs as they change.
class PairReadouts : public QWidget {
    Q_OBJECT

public:
    using QueryName = std::function<QString(const QString& query)>;
    // The session outlives the readouts.
    PairReadouts(MonitorSession& session, QueryName query_name, QWidget* parent = nullptr);

    // The states as of now, once a tick.
    void refresh();
    // The readouts anew, as the pairs or the names changed.
    void rebuild();

private:
    MonitorSession& session_;
    QueryName query_name_;
    QVBoxLayout* layout_;
    std::vector<Pair> shown_pairs_;
    std::vector<PairReadout*> readouts_;
    // The latest good reading of each query, for its decimals and unit, and when it came.
    struct Latest {
        Reading reading;
        QDateTime time;
    };
    std::map<QString, Latest> latest_;
};
