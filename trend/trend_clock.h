#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

// The time the Monitor's readings are ordered by: the wall time when it was made, moved on by a
// steady clock. A wall clock set back or forward leaves it alone, so no point lands beyond the
// view's end and no history is dropped; the log's "time" column still gives the wall time.
class TrendClock {
public:
    TrendClock()
        : start_ms_(QDateTime::currentMSecsSinceEpoch())
    {
        steady_.start();
    }
    qint64 now_ms() const { return start_ms_ + steady_.elapsed(); }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(now_ms(), QTimeZone::utc()); }

private:
    qint64 start_ms_;
    QElapsedTimer steady_;
};
