/*
 * Turns readings, severity changes and clock ticks into finished display state. A reading goes
 * through take_reading into latest_, which is cut back to the watched queries, and, when its
 * status is Ok, into last_good_, which is not. Readouts, lamp, state line and banner are each
 * rebuilt whole, compared with the one kept and signalled on a difference, while pairs_changed
 * goes out without a comparison. Pairs, strips and trace styles are not kept but worked out at
 * each call. Ages follow the session's clock, so tick must be called repeatedly for a value to
 * turn stale while no reading arrives.
 */
#include "monitor_view/monitor_view.h"

#include "alarms/alarm_text.h"
#include "commands/command_list.h"
#include "monitoring/monitor_session.h"
#include "monitoring/reading_text.h"

#include <algorithm>

MonitorView::MonitorView(MonitorSession& session)
    : session_(session)
{
    connect(&session_, &MonitorSession::latest_reading, this,
            [this](const QString& query, const QDateTime& time, const Reading& reading) {
                take_reading(query, Timed{reading, time.toMSecsSinceEpoch()});
            });
    // Every watched readout is worked out again; the comparison in update_readout keeps the
    // unaffected ones silent.
    connect(&session_, &MonitorSession::severity_changed, this, [this] {
        for (const QString& query : watched_)
            update_readout(query);
    });
    connect(&session_, &MonitorSession::pairs_changed, this, &MonitorView::pairs_changed);
    connect(&session_, &MonitorSession::alarms_changed, this, &MonitorView::update_banner);
}

// The entries of dropped queries go first, then the readouts, state line and lamp are rebuilt from
// what is left. A query that stays watched keeps its readings across the change, and last_good_ is
// left alone, so a pair can still show its decimals and unit when its queries are not watched.
void MonitorView::set_watched(const QStringList& queries)
{
    watched_ = queries;
    for (auto it = latest_.begin(); it != latest_.end();)
        it = queries.contains(it->first) ? std::next(it) : latest_.erase(it);
    for (auto it = readouts_.begin(); it != readouts_.end();)
        it = queries.contains(it->first) ? std::next(it) : readouts_.erase(it);
    for (const QString& query : queries)
        update_readout(query);
    const auto state = latest_.find(state_query);
    set_state_text(state != latest_.end() && state->second.reading
                       ? state_line(state->second.reading->reading)
                       : QString());
    update_lamp();
}

// The signal is unconditional because a pair's staleness depends on the clock and pairs() works it
// out only when called; no earlier result is kept here to compare with.
void MonitorView::tick()
{
    for (const QString& query : watched_)
        update_readout(query);
    update_lamp();
    emit pairs_changed();
}

const ReadoutState& MonitorView::readout(const QString& query) const
{
    // Shared by all queries without a readout and never destroyed before the program ends, so the
    // returned reference stays valid.
    static const ReadoutState none;
    const auto found = readouts_.find(query);
    return found == readouts_.end() ? none : found->second;
}

void MonitorView::take_reading(const QString& query, const Timed& reading)
{
    const bool good = failure_text(reading.reading).isEmpty();
    // Kept for unwatched queries as well, since a pair may name a query that the operator has not
    // ticked.
    if (reading.reading.status == ReadingStatus::Ok)
        last_good_[query] = reading;
    if (watched_.contains(query)) {
        Latest& latest = latest_[query];
        latest.reading = reading;
        if (good)
            latest.good = reading;
        // The statistics come with the value: until the next tick it could stand outside its
        // own min and max.
        update_readout(query);
    }
    if (query == laser_query) {
        // No test for watched is needed here: update_lamp makes it itself.
        update_lamp();
    } else if (query == state_query && watched_.contains(query)) {
        set_state_text(state_line(reading.reading));
    }
    // Told after the pairs changed with it: their decimals and units follow now.
    if (reading.reading.status == ReadingStatus::Ok)
        emit pairs_changed();
}

void MonitorView::update_readout(const QString& query)
{
    // Creates an empty entry for a query not read yet, so finding an entry in latest_ does not
    // prove that there is a reading; the other users of the map test the optional too.
    const Latest& latest = latest_[query];
    ReadoutInput input;
    if (latest.reading)
        input.latest = latest.reading->reading;
    if (latest.good) {
        input.last_good = latest.good->reading;
        input.last_good_ms = latest.good->time_ms;
    }
    input.severity = session_.severity(query);
    input.severity_description = session_.severity_description(query);
    const PlotWindow window = plot_window_();
    input.statistics = session_.statistics(query, window.from_ms, window.to_ms);
    input.paused_view = window.paused_view;
    input.state_reading = is_state_query(query);
    ReadoutState state = readout_state(input, session_.now_ms(), session_.stale_after());
    // The state is copied in, not moved, because it is compared just below. A newly added readout
    // skips that comparison and is signalled even if it is still blank.
    const auto [shown, added] = readouts_.try_emplace(query, state);
    if (!added && shown->second == state)
        return;
    shown->second = std::move(state);
    emit readout_changed(query);
}

void MonitorView::set_state_text(const QString& text)
{
    if (text == state_text_)
        return;
    state_text_ = text;
    emit state_text_changed();
}

// With the laser query unwatched or not read yet, the lamp is worked out from no reading at all
// and is not stale.
void MonitorView::update_lamp()
{
    const auto found = latest_.find(laser_query);
    const bool watched = watched_.contains(laser_query);
    std::optional<Reading> latest;
    bool stale = false;
    if (watched && found != latest_.end() && found->second.reading) {
        latest = found->second.reading->reading;
        // Strictly older: with a limit of 5000, a reading aged 5000 ms is still current and one
        // aged 5001 ms is stale.
        stale = session_.now_ms() - found->second.reading->time_ms > session_.stale_after().count();
    }
    LaserLamp lamp = laser_lamp(watched, latest, stale);
    if (lamp == lamp_)
        return;
    lamp_ = std::move(lamp);
    emit lamp_changed();
}

std::vector<PairShown> MonitorView::pairs() const
{
    const std::vector<Pair>& pairs = session_.pairs();
    const std::vector<PairState> states = session_.pair_states();
    const qint64 now_ms = session_.now_ms();
    // Points into last_good_, which nothing in this method changes, so the pointers hold until the
    // return; null when the query has had no Ok reading.
    const auto good = [this](const QString& query) {
        const auto found = last_good_.find(query);
        return found == last_good_.end() ? nullptr : &found->second;
    };
    // A value never read does not count as stale; its text or unit is left empty instead.
    const auto old = [&](const Timed* timed) {
        return timed && now_ms - timed->time_ms > session_.stale_after().count();
    };
    std::vector<PairShown> shown;
    // Pairs and states are matched by index, so the shorter list sets the end and neither is read
    // past its own.
    for (std::size_t index = 0; index < std::min(pairs.size(), states.size()); ++index) {
        const Pair& pair = pairs[index];
        const Timed* actual = good(pair.actual_query);
        const Timed* set = good(pair.set_query);
        const PairState& state = states[index];
        shown.push_back({pair, query_name(pair.actual_query), state,
                         actual ? actual->reading.value_text : QString(),
                         set ? set->reading.unit : QString(), old(actual) || old(set),
                         worse(state.severity, session_.severity(pair.actual_query))});
    }
    return shown;
}

std::map<QString, Severity> MonitorView::strip_severities() const
{
    std::map<QString, Severity> of_unit;
    for (const auto& [query, unit, series] : session_.plotted()) {
        // Starting at Normal gives every plotted unit an entry, even when none of its queries has
        // a severity to show.
        Severity& worst = of_unit.try_emplace(unit, Severity::Normal).first->second;
        worst = worse(worst, session_.severity(query));
    }
    return of_unit;
}

std::map<QString, std::vector<PlotLimitLine>> MonitorView::strip_limit_lines() const
{
    std::map<QString, std::vector<PlotLimitLine>> of_unit;
    for (const auto& [query, unit, series] : session_.plotted()) {
        // Made before the limits are looked at, so a unit without limits still gets an empty list.
        std::vector<PlotLimitLine>& lines = of_unit[unit];
        for (const PlotLimitLine& line : limit_lines(session_.limits(query)))
            lines.push_back(line);
    }
    return of_unit;
}

std::vector<TraceStyle> MonitorView::trace_styles() const
{
    std::vector<TraceStyle> styles;
    std::map<QString, int> traces_of_unit;
    const std::vector<Pair>& pairs = session_.pairs();
    for (const auto& [query, unit, series] : session_.plotted()) {
        const bool set_point = std::any_of(
            pairs.begin(), pairs.end(), [&](const Pair& pair) { return pair.set_query == query; });
        // The count runs for each unit on its own: traces in °C, A and °C get the colour indexes
        // 0, 0 and 1.
        styles.push_back({query, unit, series, traces_of_unit[unit]++,
                          holds_until_next_reading(query), set_point, is_state_query(query)});
    }
    return styles;
}

QStringList MonitorView::limit_queries() const
{
    // One not read yet may have limits; one read as text has none to set.
    QStringList numeric;
    for (const QString& query : watched_)
        if (!command_catalogue().multi_line_queries.contains(query) &&
            (session_.series(query) == nullptr || session_.unit(query)))
            numeric.append(query);
    return numeric;
}

QString MonitorView::source_name(const QString& source) const
{
    if (source == controller_source)
        return QStringLiteral("Controller");
    if (command_catalogue().queries.contains(source))
        return query_name(source);
    return source; // a pair's key
}

// A name is looked up in names_ on its first use and then served from names_read_; rename drops
// the entry so that the next call looks it up again.
QString MonitorView::query_name(const QString& query) const
{
    auto found = names_read_.find(query);
    if (found == names_read_.end())
        found = names_read_.emplace(query, names_.name(query)).first;
    return found->second;
}

// The new name is stored and the old one forgotten before the signal, because a listener that asks
// for the name at once would otherwise get the old one. The banner is rebuilt as well, since its
// text may contain the name.
void MonitorView::rename(const QString& query, const QString& name)
{
    names_.rename(query, name);
    names_read_.erase(query);
    emit names_changed();
    update_banner();
}

void MonitorView::update_banner()
{
    std::vector<const AlarmRecord*> active;
    // A record whose current severity is no longer Alarm is neither shown nor counted.
    for (const AlarmRecord& alarm : session_.alarms())
        if (alarm.current.severity == Severity::Alarm)
            active.push_back(&alarm);
    AlarmBanner banner;
    if (!active.empty()) {
        // The latest raised first: it is the one the operator has not seen yet.
        const AlarmRecord& newest = **std::max_element(
            active.begin(), active.end(),
            [](const AlarmRecord* a, const AlarmRecord* b) { return a->raised_ms < b->raised_ms; });
        // Empty parts are left out, so that the text has no stray separator.
        QStringList condition;
        for (const QString& part : {newest.current.limit, newest.current.value})
            if (!part.isEmpty())
                condition.append(part);
        banner.text = QStringLiteral("\u2716 ALARM: %1 %2")
                          .arg(source_name(newest.source), condition.join(QStringLiteral("; ")));
        // The one named is not counted again: three active alarms give "(+2 more)".
        if (active.size() > 1)
            banner.text += QStringLiteral(" (+%1 more)").arg(active.size() - 1);
    }
    // When the last alarm ends, the empty banner differs from the one kept, so the clearing is
    // signalled too, and just once.
    if (banner == banner_)
        return;
    banner_ = std::move(banner);
    emit alarm_banner_changed();
}
