#pragma once

#include "serial_link/serial_facility.h"

#include <QString>
#include <QStringList>

// The ports to offer: the pinned ones first (devices the system does not list), then those the
// system lists, each once. Empty when there is none, or when listing failed.
struct PortListing {
    QStringList ports;
    QString failure; // the operator's message when listing failed, else empty
};

PortListing list_ports(SerialFacility& facility, const QStringList& pinned_ports);
