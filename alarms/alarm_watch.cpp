/*
 * Feeds each reading to the limit check of its query and to the pair checks, and turns their
 * severities into conditions for one alarm table. Queries and pair keys serve as the table's
 * sources. Changes of configuration go through the same private update(), where a default, normal
 * condition clears the alarm of a limit or pair that is dropped. That method adds an AlarmNews
 * entry only when the table reports a change, and the callers return the collected entries.
 */
#include "alarms/alarm_watch.h"

#include "alarms/alarm_text.h"

#include <algorithm>

namespace {

// A pair's Δ, "Δ +1.0 °C", and the tolerance it passed, "out of tolerance ±0.5 °C".
AlarmCondition pair_condition(const Pair& pair, const PairState& state, const Reading& reading)
{
    const auto with_unit = [&state](const QString& number) {
        return state.unit.isEmpty() ? number : number + u' ' + state.unit;
    };
    QString difference;
    // Only a positive difference needs a sign added; a negative number brings its own. Without a
    // difference the value stays empty.
    if (state.difference)
        difference = QStringLiteral("\u0394 %1%2")
                         .arg(*state.difference > 0 ? QStringLiteral("+") : QString(),
                              with_unit(number_text(*state.difference, reading.value_text)));
    return {state.severity, difference,
            QStringLiteral("out of tolerance \u00b1") + with_unit(number_text(pair.tolerance))};
}

} // namespace

std::vector<AlarmNews> AlarmWatch::set_limits(const QString& query, const Limits& limits)
{
    std::vector<AlarmNews> news;
    if (limits.any()) {
        // operator[] makes a check without limits for a new query, which then differs from
        // `limits` and is set. Equal limits are left alone because setting them would forget the
        // counted condition and restart the delay.
        if (LimitCheck& check = limit_checks_[query]; check.limits() != limits)
            check.set_limits(limits);
    } else if (limit_checks_.erase(query) != 0)
        update(query, {}, 0, {}, news); // without limits nothing is passed
    return news;
}

Limits AlarmWatch::limits(const QString& query) const
{
    const auto found = limit_checks_.find(query);
    return found == limit_checks_.end() ? Limits{} : found->second.limits();
}

std::vector<AlarmNews> AlarmWatch::set_pairs(std::vector<Pair> pairs)
{
    std::vector<AlarmNews> news;
    // This must run before pairs_ is replaced. A pair found in both lists keeps its alarm, though
    // its check is rebuilt below.
    for (const Pair& old : pairs_)
        if (std::find(pairs.begin(), pairs.end(), old) == pairs.end())
            update(old.key(), {}, 0, {}, news);
    pairs_ = std::move(pairs);
    pair_checks_.clear();
    for (const Pair& pair : pairs_)
        pair_checks_.emplace_back(pair);
    return news;
}

std::vector<AlarmNews> AlarmWatch::set_settings(const AlarmSettings& settings)
{
    // set_limits() erases from limit_checks_, so the queries to drop are collected before one is
    // removed.
    std::vector<QString> dropped;
    for (const auto& [query, check] : limit_checks_)
        if (settings.limits.find(query) == settings.limits.end())
            dropped.push_back(query);
    std::vector<AlarmNews> news;
    const auto add = [&news](std::vector<AlarmNews> more) {
        news.insert(news.end(), more.begin(), more.end());
    };
    for (const QString& query : dropped)
        add(set_limits(query, {}));
    for (const auto& [query, limits] : settings.limits)
        add(set_limits(query, limits));
    add(set_pairs(settings.pairs));
    return news;
}

AlarmSettings AlarmWatch::settings() const
{
    AlarmSettings settings;
    for (const auto& [query, check] : limit_checks_)
        settings.limits.emplace(query, check.limits());
    settings.pairs = pairs_;
    return settings;
}

AlarmWatch::Taken AlarmWatch::take(qint64 check_ms, const QString& query, const Reading& reading,
                                   qint64 time_ms, const QDateTime& wall_time)
{
    Taken taken;
    if (const auto found = limit_checks_.find(query); found != limit_checks_.end()) {
        const LimitResult& result = found->second.take(check_ms, reading);
        // Invalid is passed on to the caller here although update() ignores it, so a failed
        // reading shows as invalid while its alarm stands.
        taken.severity = result.severity;
        AlarmCondition condition{result.severity, {}, {}};
        // Texts only for a limit passed: most readings of a round are normal.
        if (is_limit_alarm(result.severity)) {
            taken.limit = limit_text(result, found->second.limits(), reading);
            condition.value = reading_value_text(reading);
            condition.limit = taken.limit;
        }
        update(query, condition, time_ms, wall_time, taken.news);
    } else {
        // A throwaway check without limits judges the reading: a value or an unparsed text is
        // normal, another status is invalid. The alarm table is not touched.
        taken.severity = LimitCheck().take(check_ms, reading).severity;
    }
    // One reading can belong to several pairs, so the loop goes on after a match.
    for (PairCheck& check : pair_checks_) {
        if (!check.take(check_ms, query, reading))
            continue;
        taken.pair_taken = true;
        const PairState state = check.state(check_ms);
        update(check.pair().key(),
               is_limit_alarm(state.severity) ? pair_condition(check.pair(), state, reading)
                                              : AlarmCondition{state.severity, {}, {}},
               time_ms, wall_time, taken.news);
    }
    return taken;
}

std::vector<PairState> AlarmWatch::pair_states(qint64 check_ms) const
{
    std::vector<PairState> states;
    for (const PairCheck& check : pair_checks_)
        states.push_back(check.state(check_ms));
    return states;
}

void AlarmWatch::update(const QString& source, const AlarmCondition& condition, qint64 time_ms,
                        const QDateTime& wall_time, std::vector<AlarmNews>& news)
{
    if (condition.severity == Severity::Invalid)
        return; // a reading that failed proves nothing
    const AlarmChange change = table_.update(source, condition, time_ms, wall_time);
    if (change != AlarmChange::None)
        news.push_back({source, change, condition});
}
