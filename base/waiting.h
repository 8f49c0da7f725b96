#pragma once

#include <chrono>
#include <functional>

// The longest stretch a wait blocks before letting the windows repaint.
inline constexpr std::chrono::milliseconds paint_slice{15};

// A request that the exchange under way stop at its next slice: the operator pressed Escape or
// closed the window, or a signal came. One exchange runs at a time, so one request serves; the
// send cycle withdraws it when it starts.
void request_stop();
bool stop_requested();
void withdraw_stop_request();

// Runs the event loop once during a send cycle: the windows repaint, and timers and signals are
// served. Whoever shows windows holds the operator's input meanwhile, to hand it on in order
// after the cycle (the console does). Returns false once a stop is requested.
bool keep_painted();

// Blocks for `duration`, calling `between_slices` at least every paint_slice until the last
// stretch; returns false as soon as `between_slices` does, true when the whole duration has
// passed.
bool wait_for(std::chrono::duration<double> duration, const std::function<bool()>& between_slices);

// A window's wait: blocks for `duration` and keeps the windows painted meanwhile; returns false
// when a stop request ended it early.
bool wait_painted(std::chrono::duration<double> duration);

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
// `between_slices` runs after a block only while more than a slice is left: whatever it does
// (a repaint) then cannot carry the wait past its deadline, and the last stretch is one plain
// block that ends on the deadline. When it returns false, the wait ends at once. Short blocks
// also end on time: a kernel lets a poll end up to 0.1 % of its length late.
WaitEnd sliced_wait(WaitClock::time_point deadline, std::chrono::milliseconds slice,
                    const std::function<bool(WaitClock::duration)>& block,
                    const std::function<bool()>& between_slices,
                    const std::function<WaitClock::time_point()>& now = WaitClock::now);
