/*
 * Judges whether an actual value follows its set value. Readings go in through take(), which keeps
 * the latest of each query and the times at which the pair came within or left the tolerance;
 * state() works out the condition and severity for a given moment from these, changing nothing.
 * Both must be given times of the same clock.
 */
#include "alarms/pair_check.h"

#include <cmath>

QString Pair::key() const
{
    return set_query + QStringLiteral(" \u2192 ") + actual_query;
}

QString pair_condition_text(PairCondition condition)
{
    switch (condition) {
    case PairCondition::Unknown:
        return QStringLiteral("unknown");
    case PairCondition::Settled:
        return QStringLiteral("settled");
    case PairCondition::Settling:
        return QStringLiteral("settling");
    case PairCondition::OutOfTolerance:
        break;
    }
    return QStringLiteral("out of tolerance");
}

PairCheck::PairCheck(Pair pair)
    : pair_(std::move(pair))
{
}

bool PairCheck::take(qint64 time_ms, const QString& query, const Reading& reading)
{
    bool set_changed = false;
    if (query == pair_.set_query) {
        // A set value read again after a failure has changed only if its value did.
        if (reading.status == ReadingStatus::Ok &&
            (!last_set_value_ || *last_set_value_ != reading.value)) {
            set_changed = true;
            // The first value read starts the clock but is not a change that was seen.
            set_change_seen_ = last_set_value_.has_value();
            last_set_value_ = reading.value;
        }
        set_ = reading;
    } else if (query == pair_.actual_query) {
        actual_ = reading;
    } else {
        return false;
    }
    if (set_changed)
        set_changed_ms_ = time_ms;
    // A failed reading leaves both times as they are, so a short failure does not restart the
    // settling or the warning delay.
    if (!set_ || !actual_ || set_->status != ReadingStatus::Ok ||
        actual_->status != ReadingStatus::Ok)
        return true;
    const bool within = std::abs(actual_->value - set_->value) <= pair_.tolerance;
    if (within) {
        outside_since_ms_.reset();
        // A new set value restarts the time even if the actual value is already within the
        // tolerance of it.
        if (!within_since_ms_ || set_changed)
            within_since_ms_ = time_ms;
    } else {
        within_since_ms_.reset();
        if (!outside_since_ms_ || set_changed)
            outside_since_ms_ = time_ms;
    }
    return true;
}

PairState PairCheck::state(qint64 time_ms) const
{
    PairState state;
    if (set_ && set_->status == ReadingStatus::Ok) {
        state.set = set_->value;
        state.since_set_change = std::chrono::milliseconds(time_ms - set_changed_ms_);
        state.set_change_seen = set_change_seen_;
    }
    if (actual_ && actual_->status == ReadingStatus::Ok) {
        state.actual = actual_->value;
        state.unit = actual_->unit;
    }
    if ((set_ && set_->status != ReadingStatus::Ok) ||
        (actual_ && actual_->status != ReadingStatus::Ok))
        state.severity = Severity::Invalid;
    // The condition stays Unknown without both values; the severity is Invalid only if a reading
    // failed, not if none has come yet.
    if (!state.set || !state.actual)
        return state;
    state.difference = *state.actual - *state.set;
    if (within_since_ms_) {
        state.condition = time_ms - *within_since_ms_ >= pair_.settle_time.count()
                              ? PairCondition::Settled
                              : PairCondition::Settling;
        return state;
    }
    // With a delay of 60 s, a set change at 0 s and the tolerance left at 100 s, the pair is out
    // of tolerance from 100 s and a warning from 160 s.
    const bool set_just_changed = time_ms - set_changed_ms_ < pair_.delay.count();
    state.condition = set_just_changed ? PairCondition::Settling : PairCondition::OutOfTolerance;
    if (outside_since_ms_ && time_ms - *outside_since_ms_ >= pair_.delay.count())
        state.severity = Severity::Warning;
    return state;
}
