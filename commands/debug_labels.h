#pragma once

#include <QString>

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

// The read timeout in whole seconds: the fraction of the slider's value is dropped.
int whole_seconds(double timeout_var);

// "timeout 3s" for 3.8.
QString timeout_label(double timeout_var);

// "wait 0.2s" for 0.25: one decimal from the exact binary value, ties to even.
QString wait_label(double wait_var);
