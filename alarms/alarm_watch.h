#pragma once

#include "alarms/alarm_table.h"
#include "alarms/limit_check.h"
#include "alarms/limits_file.h"
#include "alarms/pair_check.h"
#include "serial_link/reading.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <vector>

// What one change did to the alarm table, for the source it concerns.
struct AlarmNews {
    QString source;
    AlarmChange change = AlarmChange::None;
    // What made it: a raise is told by the condition raised now, which may be milder than the
    // worst that the record keeps since it was first raised.
    AlarmCondition condition;
};

// The limits and pairs applied to the readings as they come, into one table of latching alarms:
// what the Monitor's session and tavro-send --limits share. A reading of a query without limits
// is invalid when it holds no value, else normal. Each call returns the table's changes it made.
class AlarmWatch {
public:
    // Limits without any limit set remove a query's; its alarm clears.
    std::vector<AlarmNews> set_limits(const QString& query, const Limits& limits);
    Limits limits(const QString& query) const;
    // Pairs no longer watched clear their alarms.
    std::vector<AlarmNews> set_pairs(std::vector<Pair> pairs);
    const std::vector<Pair>& pairs() const { return pairs_; }
    std::vector<AlarmNews> set_settings(const AlarmSettings& settings);
    AlarmSettings settings() const;

    // What one reading made of its query, and the alarms it changed.
    struct Taken {
        Severity severity = Severity::Normal;
        QString limit;           // the limit passed, "above 30.0 °C high alarm"; empty if none
        bool pair_taken = false; // the reading was one of a pair's
        std::vector<AlarmNews> news;
    };
    // `check_ms` on the steady clock the limits' delays and the pairs' times go by; `time_ms`
    // and `wall_time` for the alarms raised.
    Taken take(qint64 check_ms, const QString& query, const Reading& reading, qint64 time_ms,
               const QDateTime& wall_time);
    std::vector<PairState> pair_states(qint64 check_ms) const;

    AlarmTable& table() { return table_; }
    const AlarmTable& table() const { return table_; }

private:
    void update(const QString& source, const AlarmCondition& condition, qint64 time_ms,
                const QDateTime& wall_time, std::vector<AlarmNews>& news);

    std::map<QString, LimitCheck> limit_checks_; // of the queries with limits
    std::vector<Pair> pairs_{Pair{}};
    std::vector<PairCheck> pair_checks_{PairCheck{}};
    AlarmTable table_;
};
