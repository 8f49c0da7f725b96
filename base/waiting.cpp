#include "base/waiting.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

bool sliced_wait(WaitClock::time_point deadline, std::chrono::milliseconds slice,
                 const std::function<bool(WaitClock::duration)>& block,
                 const std::function<void()>& between_slices,
                 const std::function<WaitClock::time_point()>& now)
{
    const WaitClock::duration whole_slice = slice;
    for (auto left = deadline - now(); left > WaitClock::duration::zero();
         left = deadline - now()) {
        if (left <= whole_slice) {
            if (block(left))
                return true;
            continue; // the block may have ended a little early: look at the clock again
        }
        // Stop one slice short of the deadline, so that the last stretch is one whole block.
        if (block(std::min(whole_slice, left - whole_slice)))
            return true;
        if (between_slices && deadline - now() > whole_slice)
            between_slices();
    }
    return false;
}

void wait_for(std::chrono::duration<double> duration, const std::function<void()>& between_slices)
{
    const auto deadline =
        WaitClock::now() + std::chrono::duration_cast<WaitClock::duration>(duration);
    sliced_wait(
        deadline, paint_slice,
        [](WaitClock::duration block) {
            std::this_thread::sleep_for(block);
            return false;
        },
        between_slices);
}

void keep_painted()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void wait_painted(std::chrono::duration<double> duration)
{
    wait_for(duration, keep_painted);
}
