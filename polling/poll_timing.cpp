/*
 * Reckons the slot of the next round and formats durations as seconds in the C locale.
 */
#include "polling/poll_timing.h"

#include <QLocale>

#include <algorithm>

qint64 next_poll_slot(qint64 slot, std::chrono::milliseconds since_first,
                      std::chrono::milliseconds interval)
{
    // Division rounded up: at 2000 ms, 4100 gives slot 3, while exactly 4000 gives slot 2, which
    // is due now and not yet past.
    const qint64 first_not_past =
        (since_first + interval - std::chrono::milliseconds(1)) / interval;
    return std::max(slot + 1, first_not_past);
}

QString seconds_text(std::chrono::milliseconds time, int decimals)
{
    const double seconds = double(time.count()) / 1000;
    return (decimals < 0 ? QLocale::c().toString(seconds, 'g', 6)
                         : QLocale::c().toString(seconds, 'f', decimals)) +
           QStringLiteral(" s");
}
