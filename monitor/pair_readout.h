#pragma once

#include "monitor_view/monitor_view.h"

#include <QFrame>

#include <optional>
#include <vector>

class ElidedLabel;
class QLabel;
class QVBoxLayout;

// One pair, set against actual: the actual value large with its name, the set value beside it,
// the difference Δ with its sign, and "settled", "settling" or "out of tolerance" with the time
// since the set value last changed. Its accessible name is "Pair " and the pair's key; its
// description says all of that in one line.
class PairReadout : public QFrame {
    Q_OBJECT

public:
    explicit PairReadout(const PairShown& shown);

    // Stale, when either value is older than current, its values are greyed and marked "stale".
    void show(const PairShown& shown);

private:
    ElidedLabel* name_label_;
    QLabel* value_label_;
    QLabel* unit_label_;
    QLabel* set_label_;
    QLabel* difference_label_;
    QLabel* condition_label_;
    QLabel* severity_label_;
    QLabel* stale_label_;
    Severity severity_ = Severity::Normal;
};

// The view's pairs, one readout each, following the pairs as they change.
class PairReadouts : public QWidget {
    Q_OBJECT

public:
    // The view outlives the readouts.
    explicit PairReadouts(const MonitorView& view, QWidget* parent = nullptr);

    // The pairs as the view has them now; readouts anew where the pairs changed.
    void refresh();

private:
    const MonitorView& view_;
    QVBoxLayout* layout_;
    std::optional<std::vector<Pair>> shown_pairs_; // none before the first refresh
    std::vector<PairReadout*> readouts_;
};
