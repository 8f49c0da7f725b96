#include "base/waiting.h"

#include <algorithm>
#include <thread>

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

bool sleep_sliced(std::chrono::duration<double> duration,
                  const std::function<bool()>& between_slices)
{
    const auto deadline =
        WaitClock::now() + std::chrono::duration_cast<WaitClock::duration>(duration);
    return sliced_wait(
               deadline, wait_slice,
               [](WaitClock::duration block) {
                   std::this_thread::sleep_for(block);
                   return false;
               },
               between_slices) == WaitEnd::Deadline;
}
