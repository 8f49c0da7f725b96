#pragma once

#include <QWidget>

class TextPane;

// The side column: the port properties, firmware and Transmitted panes, below a fixed gap.
class SidePanes : public QWidget {
    Q_OBJECT

public:
    SidePanes();

    void show_port_properties(const QString& properties);
    // The firmware that the command catalogue belongs to.
    void show_firmware(const QString& firmware);
    // One more line in the Transmitted pane for an input as it was recorded.
    void record_transmitted(const QString& recorded);
    void clear_transmitted();

private:
    TextPane* port_properties_pane_ = nullptr;
    TextPane* firmware_pane_ = nullptr;
    TextPane* transmitted_pane_ = nullptr;
};
