/*
 * Runs each port listing as a turn of the send cycle and tells its result by signals. The request
 * is noted in listing_, which take_listing reads when the line answers. Each outcome, failure
 * included, ends by calling done, which gives the turn back.
 */
#include "send_cycle/port_lister.h"

#include "base/messages.h"

PortLister::PortLister(SendCycle& cycle, SerialLine& line)
    : cycle_(cycle)
    , line_(line)
{
}

void PortLister::list_at_start(DisplayMode mode)
{
    list(true, mode);
}

void PortLister::update(DisplayMode mode)
{
    list(false, mode);
}

void PortLister::list(bool at_start, DisplayMode mode)
{
    cycle_.run_in_turn([this, at_start, mode](const SendCycle::Done& done) {
        const auto request = [this, at_start, mode, done] {
            listing_ = PendingListing{at_start, mode, done, cycle_.ports_mark_now()};
            line_.request_port_list(this,
                                    [this](const PortListing& listing) { take_listing(listing); });
        };
        if (at_start) // from the event loop, which runs once the window is shown
            QMetaObject::invokeMethod(this, request, Qt::QueuedConnection);
        else
            request();
    });
}

void PortLister::take_listing(const PortListing& listing)
{
    // Copied out and cleared first, so that a listing started by a slot or by done() finds the
    // place free.
    const PendingListing finished = *listing_;
    listing_.reset();
    // A failed or empty listing leaves the cycle's mark as it was.
    if (listing.failure.isEmpty() && !listing.ports.isEmpty())
        cycle_.ports_found(finished.mark);
    if (!listing.failure.isEmpty()) {
        emit output(finished.mode, listing.failure);
    } else if (finished.at_start) {
        emit listed_at_start(listing.ports);
    } else if (!listing.ports.isEmpty()) {
        emit ports_replaced(listing.ports);
        emit output(finished.mode, message::ports_updated);
    } else {
        emit output(finished.mode, message::error_1);
    }
    finished.done();
}
