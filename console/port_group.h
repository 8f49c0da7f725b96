#pragma once

#include <QStringList>
#include <QWidget>

class PortSelection;
class PortSelector;

// The port group: the port selector, Update Ports, and Send at the bottom. The selector writes
// the port it shows into `selection`, which outlives the group.
class PortGroup : public QWidget {
    Q_OBJECT

public:
    // Made in its window: see the port selector below.
    PortGroup(PortSelection& selection, QWidget* parent);

    // The start-up listing selects the first port; with none, the one empty choice.
    void add_ports_at_start(const QStringList& ports);
    // An updated listing takes the place of the old one and selects its last port.
    void replace_ports(const QStringList& ports);

signals:
    void update_ports_clicked();
    void send_clicked();

private:
    PortSelector* port_selector_ = nullptr;
};
