#pragma once

#include "commands/input_check.h"
#include "commands/recall.h"

#include <QObject>
#include <QString>

// The inputs as the send cycle checked them, for the Transmitted pane and for Up/Down recall.
// The cycle records each input in its turn; the window shows what this tells.
class InputRecord : public QObject {
    Q_OBJECT

public:
    // A refused input is recorded as typed, so that Up brings it back to be corrected; any other
    // as cleaned. An empty one shows in the Transmitted pane but is not recalled.
    void record(const QString& entered, const InputCheck& check);
    // Clear Transmitted: the inputs are forgotten; the recall cursor keeps its place.
    void clear();

    RecallList& recall() { return recall_; }
    const RecallList& recall() const { return recall_; }

signals:
    void recorded(const QString& recorded); // one more line for the Transmitted pane
    void cleared();

private:
    RecallList recall_;
};
