#pragma once

#include "alarms/severity.h"
#include "serial_link/reading.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

// A set query and its actual query, watched together: the actual value should come within the
// tolerance of the set one, and stay there.
struct Pair {
    QString set_query = QStringLiteral("te?");
    QString actual_query = QStringLiteral("ldtemp?");
    double tolerance = 0.5; // in the queries' unit, such as °C
    // |Δ| within the tolerance this long is settled.
    std::chrono::milliseconds settle_time{10000};
    // Out of tolerance this long, from the later of the set value's change and leaving the
    // tolerance, is a warning; until then it is settling.
    std::chrono::milliseconds delay{60000};

    // "te? → ldtemp?": the pair's name in the alarm table and the events.
    QString key() const;
    bool operator==(const Pair&) const = default;
};

enum class PairCondition { Unknown, Settled, Settling, OutOfTolerance };

// "unknown", "settled", "settling", "out of tolerance".
QString pair_condition_text(PairCondition condition);

// A pair at one moment.
struct PairState {
    PairCondition condition = PairCondition::Unknown;
    std::optional<double> set;
    std::optional<double> actual;
    std::optional<double> difference; // actual − set, with its sign
    QString unit;                     // the actual value's
    // Since the set value last changed, or was first read.
    std::optional<std::chrono::milliseconds> since_set_change;
    // False while the set value has kept the value it was first read with: when it changed
    // before that is not known, and since_set_change counts from the first reading.
    bool set_change_seen = false;
    // Warning when out of tolerance for longer than the delay; invalid when either reading
    // holds no value.
    Severity severity = Severity::Normal;
};

// Follows one pair from the readings of its two queries, times on a steady clock.
class PairCheck {
public:
    explicit PairCheck(Pair pair = {});
    const Pair& pair() const { return pair_; }

    // Takes a reading of either query, ignores others; whether it was one of the pair's.
    bool take(qint64 time_ms, const QString& query, const Reading& reading);
    // The pair as it stands at `time_ms`.
    PairState state(qint64 time_ms) const;

private:
    Pair pair_;
    std::optional<Reading> set_;
    std::optional<Reading> actual_;
    std::optional<double> last_set_value_; // the latest set value read, across failures
    qint64 set_changed_ms_ = 0;
    bool set_change_seen_ = false;
    std::optional<qint64> within_since_ms_;  // |Δ| within the tolerance since then
    std::optional<qint64> outside_since_ms_; // out of it since then, or since the set changed
};
