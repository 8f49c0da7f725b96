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

// Blocks for `duration`, calling `between_slices` at least every paint_slice; returns false as
// soon as `between_slices` does, true when the whole duration has passed.
bool wait_for(std::chrono::duration<double> duration, const std::function<bool()>& between_slices);

// A window's wait: blocks for `duration` and keeps the windows painted meanwhile; returns false
// when a stop request ended it early.
bool wait_painted(std::chrono::duration<double> duration);
