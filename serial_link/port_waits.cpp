#include "serial_link/port_waits.h"

#include <algorithm>

PortWaits::PortWaits(StopCheck stop)
    : stop_(std::move(stop))
{
}

bool PortWaits::go_on()
{
    const bool go_on = !stop_ || !stop_();
    asked_at_ = WaitClock::now();
    waited_since_asked_ = WaitClock::duration::zero();
    return go_on;
}

bool PortWaits::wait_for_bytes(std::chrono::milliseconds timeout,
                               const std::function<bool(WaitClock::duration)>& block)
{
    const auto entered = WaitClock::now();
    // Measured from now, the moment the last byte was taken, to the nanosecond.
    const auto deadline = entered + timeout;
    bool came = block(WaitClock::duration::zero());
    if (!came) {
        // Bytes that keep coming end every wait early, before its slice would ask the stop
        // check: once that has waited a slice, it is asked now, while nothing is pending.
        if (waited_since_asked_ >= wait_slice && !go_on())
            throw WaitStopped();
        const WaitEnd end = sliced_wait(deadline, wait_slice, block, [this] { return go_on(); });
        if (end == WaitEnd::Stopped)
            throw WaitStopped();
        came = end == WaitEnd::Early;
    }
    waited_since_asked_ += WaitClock::now() - std::max(entered, asked_at_);
    return came;
}

bool PortWaits::pause(std::chrono::duration<double> duration) const
{
    return sleep_sliced(duration, [this] { return !stop_ || !stop_(); });
}
