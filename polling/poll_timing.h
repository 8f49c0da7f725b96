#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

// The interval of repeated polls, the Monitor's and tavro-send's, in seconds.
inline constexpr double poll_interval_min_s = 0.2;
inline constexpr double poll_interval_max_s = 3600.0;
// The Monitor's: its first round (PollSettings) fits it with a third to spare.
inline constexpr double poll_interval_default_s = 2.0;

// Polls keep a fixed schedule: round k is due k intervals after the first one started. Given
// the slot of the round that just ended and the time since the first round started, the slot
// of the next round: the one after, or, when the round outlasted its interval, the first slot
// not yet past, so that missed rounds are skipped rather than run back to back.
qint64 next_poll_slot(qint64 slot, std::chrono::milliseconds since_first,
                      std::chrono::milliseconds interval);

// "1.2 s" for 1234 ms with one decimal; without, as many as it takes.
QString seconds_text(std::chrono::milliseconds time, int decimals = -1);
