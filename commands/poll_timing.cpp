/*
 * Picks the next poll slot on a fixed grid, passing over slots already missed and never repeating
 * one.
 */
#include "commands/poll_timing.h"

#include <algorithm>

qint64 next_poll_slot(qint64 slot, std::chrono::milliseconds since_first,
                      std::chrono::milliseconds interval)
{
    // Rounds up: with a 1000 ms interval, 2500 ms gives slot 3 and exactly 2000 ms gives 2.
    const qint64 first_not_past =
        (since_first + interval - std::chrono::milliseconds(1)) / interval;
    return std::max(slot + 1, first_not_past);
}
