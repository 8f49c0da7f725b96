#pragma once

#include <QString>
#include <QWidget>

class TextPane;

// The side column: the port properties, firmware and Transmitted panes, below a fixed gap.
class SidePanes : public QWidget {
    Q_OBJECT

public:
    // `firmware` is the one the command catalogue belongs to, which the inputs are checked
    // against.
    explicit SidePanes(QString firmware);

    void show_port_properties(const QString& properties);
    // One more line in the Transmitted pane for an input as it was recorded; the firmware pane
    // names the catalogue's firmware from the first on.
    void record_transmitted(const QString& recorded);
    void clear_transmitted();

private:
    QString firmware_;
    TextPane* port_properties_pane_ = nullptr;
    TextPane* firmware_pane_ = nullptr;
    TextPane* transmitted_pane_ = nullptr;
};
