#pragma once

#include "base/waiting.h"
#include "serial_link/serial_facility.h"

#include <chrono>
#include <functional>

// The stop check of one open port and the waits that ask it, alike on every facility: a wait
// blocks in slices and asks the check between them, and bytes that keep coming, each ending
// a wait early, still let it be asked once a slice has been waited in all.
class PortWaits {
public:
    explicit PortWaits(StopCheck stop);

    // Asks the stop check; false when the caller wants the wait stopped.
    bool go_on();

    // The port's wait_for_bytes: `block(d)` waits up to d for bytes and is true when they are
    // there; it is first asked with no time at all. Throws WaitStopped when the check asks.
    bool wait_for_bytes(std::chrono::milliseconds timeout,
                        const std::function<bool(WaitClock::duration)>& block);

    // The port's pause: a sleep in slices; false when the stop check ended it early.
    bool pause(std::chrono::duration<double> duration) const;

private:
    StopCheck stop_;
    // The time spent in wait_for_bytes since the stop check was last asked, and when.
    WaitClock::duration waited_since_asked_{};
    WaitClock::time_point asked_at_{};
};
