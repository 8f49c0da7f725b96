#include "base/waiting.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

namespace {

bool stop_request = false; // only the event loop's thread waits and asks to stop

} // namespace

void request_stop()
{
    stop_request = true;
}

bool stop_requested()
{
    return stop_request;
}

void withdraw_stop_request()
{
    stop_request = false;
}

WaitEnd sliced_wait(WaitClock::time_point deadline, std::chrono::milliseconds slice,
                    const std::function<bool(WaitClock::duration)>& block,
                    const std::function<bool()>& between_slices,
                    const std::function<WaitClock::time_point()>& now)
{
    const WaitClock::duration whole_slice = slice;
    for (auto left = deadline - now(); left > WaitClock::duration::zero();
         left = deadline - now()) {
        if (left <= whole_slice) {
            if (block(left))
                return WaitEnd::Early;
            continue; // the block may have ended a little early: look at the clock again
        }
        // Stop one slice short of the deadline, so that the last stretch is one whole block.
        if (block(std::min(whole_slice, left - whole_slice)))
            return WaitEnd::Early;
        if (between_slices && deadline - now() > whole_slice && !between_slices())
            return WaitEnd::Stopped;
    }
    return WaitEnd::Deadline;
}

bool wait_for(std::chrono::duration<double> duration, const std::function<bool()>& between_slices)
{
    const auto deadline =
        WaitClock::now() + std::chrono::duration_cast<WaitClock::duration>(duration);
    return sliced_wait(
               deadline, paint_slice,
               [](WaitClock::duration block) {
                   std::this_thread::sleep_for(block);
                   return false;
               },
               between_slices) == WaitEnd::Deadline;
}

bool keep_painted()
{
    QCoreApplication::processEvents();
    return !stop_requested();
}

bool wait_painted(std::chrono::duration<double> duration)
{
    return wait_for(duration, keep_painted);
}
