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
