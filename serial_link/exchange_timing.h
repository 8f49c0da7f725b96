#pragma once

#include <chrono>

// The timing outside Debug mode: a read timeout of 1 s and a wait of 0.1 s between sending and
// reading.
inline constexpr int standard_timeout_s = 1;
inline constexpr double standard_wait_s = 0.1;

// The monitor's short timing for its queries, which answer in one burst: a wait of 0.1 s and a
// silence of 0.2 s.
inline constexpr double monitor_wait_s = 0.1;
inline constexpr double monitor_silence_s = 0.2;

// Debug-mode timing: the timeout slider runs from 1 to 9 s, the wait slider from 0.1 to 9.0 s.
inline constexpr double timeout_min_s = 1.0;
inline constexpr double timeout_max_s = 9.0;
inline constexpr double wait_min_s = 0.1;
inline constexpr double wait_max_s = 9.0;

// The program's own queries, which answer in one line: a reply ends a grace of 20 ms after its
// line end, and a query that gives no byte within 1 s of its writing has no reply.
inline constexpr std::chrono::milliseconds one_line_reply_timeout_default{1000};
inline constexpr std::chrono::milliseconds one_line_grace_default{20};
