/*
 * Merges the pinned ports with those the facility lists, dropping repeats, and turns a SerialError
 * into a message.
 */
#include "serial_link/port_list.h"

#include "base/messages.h"
#include "base/trace.h"
#include "serial_link/link_text.h"

PortListing list_ports(SerialFacility& facility, const QStringList& pinned_ports)
{
    PortListing listing{pinned_ports, {}};
    try {
        for (const QString& port : facility.list_ports()) {
            if (!listing.ports.contains(port))
                listing.ports.append(port);
        }
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
        // A failed listing drops the pinned ports too, so failure comes with an empty list.
        return {{}, message::port_listing_failed(e.text())};
    }
    if (!listing.ports.isEmpty())
        trace::line({"ports found: ", port_list_text(listing.ports)});
    return listing;
}
