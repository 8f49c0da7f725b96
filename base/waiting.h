#pragma once

#include <chrono>
#include <functional>

// The longest stretch a wait on the line blocks before it asks whether to stop: a cancel takes
// effect within it.
inline constexpr std::chrono::milliseconds wait_slice{15};

// The clock every wait is measured on.
using WaitClock = std::chrono::steady_clock;

// How a sliced wait ended.
enum class WaitEnd {
    Deadline, // the whole wait passed
    Early,    // a block ended it (bytes came)
    Stopped,  // `between_slices` asked to stop
};

// A wait up to `deadline`, cut into blocks of at most `slice`. `block(d)` waits up to d and
// returns true when the wait is over early (bytes came); its result ends the whole wait.
// `between_slices` runs after a block only while more than a slice is left: whatever it costs
// then cannot carry the wait past its deadline, and the last stretch is one plain block that
// ends on the deadline. When it returns false, the wait ends at once. Short blocks also end on
// time: a kernel lets a poll end up to 0.1 % of its length late.
WaitEnd sliced_wait(WaitClock::time_point deadline, std::chrono::milliseconds slice,
                    const std::function<bool(WaitClock::duration)>& block,
                    const std::function<bool()>& between_slices,
                    const std::function<WaitClock::time_point()>& now = WaitClock::now);

// Sleeps for `duration` in slices; returns false as soon as `between_slices` does, true when the
// whole duration has passed.
bool sleep_sliced(std::chrono::duration<double> duration,
                  const std::function<bool()>& between_slices);
