#pragma once

#include <chrono>
#include <functional>

// The longest stretch a wait blocks before letting the windows repaint.
inline constexpr std::chrono::milliseconds paint_slice{15};

// Lets the windows repaint during a send cycle while the operator's input waits, in order,
// in the window system's queue until the cycle is over: no other handler runs meanwhile.
void keep_painted();

// Blocks for `duration`, calling `between_slices` at least every paint_slice.
void wait_for(std::chrono::duration<double> duration, const std::function<void()>& between_slices);

// A window's wait: blocks for `duration` and keeps the windows painted meanwhile.
void wait_painted(std::chrono::duration<double> duration);

// The clock every wait is measured on.
using WaitClock = std::chrono::steady_clock;

// A wait up to `deadline`, cut into blocks of at most `slice`. `block(d)` waits up to d and
// returns true when the wait is over early (bytes came); its result ends the whole wait.
// `between_slices` runs after a block only while more than a slice is left: whatever it does
// (a repaint) then cannot carry the wait past its deadline, and the last stretch is one plain
// block that ends on the deadline. Short blocks also end on time: a kernel lets a poll end up
// to 0.1 % of its length late. Returns false when the deadline passed.
bool sliced_wait(WaitClock::time_point deadline, std::chrono::milliseconds slice,
                 const std::function<bool(WaitClock::duration)>& block,
                 const std::function<void()>& between_slices,
                 const std::function<WaitClock::time_point()>& now = WaitClock::now);
