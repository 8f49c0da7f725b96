#pragma once

#include "line/serial_line.h"
#include "send_cycle/display_mode.h"
#include "send_cycle/send_cycle.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The listing of the ports, as an action in the operator's order: the one at start-up and
// Update Ports. It tells the ports to offer and the texts to show; the window shows them.
class PortLister : public QObject {
    Q_OBJECT

public:
    // The cycle and the line outlive the lister.
    PortLister(SendCycle& cycle, SerialLine& line);

    // The first listing. It is asked for from the event loop, once the window is up, so that
    // the line's thread does not compete with the window's start; a Send made before waits.
    void list_at_start(DisplayMode mode);
    // Update Ports: lists them afresh in its turn.
    void update(DisplayMode mode);

signals:
    // The start-up listing: the first port is selected; with none, the one empty choice.
    void listed_at_start(const QStringList& ports);
    // Update Ports found ports: they take the place of the old ones, the last one selected.
    void ports_replaced(const QStringList& ports);
    void output(DisplayMode mode, const QString& text); // for the Received pane

private:
    void list(bool at_start, DisplayMode mode);
    void take_listing(const PortListing& listing);

    SendCycle& cycle_;
    SerialLine& line_;
    // The listing under way.
    struct PendingListing {
        bool at_start;
        DisplayMode mode;
        SendCycle::Done done;
        std::optional<QByteArray> mark; // the ports' mark as it was asked for
    };
    std::optional<PendingListing> listing_;
};
