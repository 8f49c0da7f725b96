/*
 * Carries each reading from the poll schedule to the trend series, the log and the alarm watch,
 * and tells the views by signals. What the alarm watch reports back becomes events, the sounding
 * state and alarm signals. Starting, stopping, losing the port and operator commands are recorded
 * as events in the same way, and go to the log while one is open. Series and events share a time
 * axis that runs on the steady clock, while the log gets the wall time.
 */
#include "monitoring/monitor_session.h"

#include "alarms/alarm_text.h"
#include "base/messages.h"
#include "commands/command_list.h"
#include "monitoring/reading_text.h"
#include "polling/poll_timing.h"
#include "serial_link/port_selection.h"

#include <QDir>

// The schedule takes ownership of the clock, and poll_clock_ is a plain pointer to it, taken
// before the move. The port is captured by reference and must outlive the schedule. The trend
// origin is the wall time less the steady time at construction: a wall time of 1,000,000 ms at a
// steady 400 ms gives 999,600.
MonitorSession::MonitorSession(SerialLine& line, const PortSelection& port,
                               std::unique_ptr<PollClock> poll_clock)
    : poll_clock_(poll_clock.get())
    , schedule_(
          line, [&port] { return port.port(); }, std::move(poll_clock))
    , trend_origin_ms_(poll_clock_->wall_now().toMSecsSinceEpoch() - poll_clock_->now().count())
    , controller_comparison_([] {
        QStringList queries;
        // Each setting is compared through its query, the setting's name with a question mark
        // after it.
        for (const QString& setting : restored_settings())
            queries.append(setting + u'?');
        return queries;
    }())
{
    connect(&schedule_, &PollSchedule::reading_taken, this, &MonitorSession::take_reading);
    connect(&schedule_, &PollSchedule::rounds_skipped, this,
            [this](int rounds, std::chrono::milliseconds round_took) {
                emit poll_status_changed(
                    message::polls_skipped(rounds, seconds_text(round_took, 1)), false);
            });
    connect(&schedule_, &PollSchedule::port_lost, this, [this](const QString& reason) {
        // Ends every series here, so that no line is drawn across the time without a port.
        mark_gap();
        controller_comparison_.port_lost();
        // Whole, for the log: a long port name would leave no room for the reason in a cut one.
        record_event(EventKind::PortLost, {}, message::port_lost(reason.simplified()));
        emit poll_status_changed(
            message::polls_lost_port(reason, seconds_text(settings().interval)), true);
    });
    connect(&schedule_, &PollSchedule::port_back, this, [this] {
        record_event(EventKind::PortBack, {}, message::port_back);
        emit poll_status_changed(message::polls_port_back, false);
    });
}

MonitorSession::~MonitorSession() = default;

void MonitorSession::set_settings(PollSettings settings)
{
    // Compared before the schedule takes the new settings, since the old interval cannot be read
    // afterwards.
    const bool interval_changed = settings.interval != this->settings().interval;
    schedule_.set_settings(std::move(settings));
    if (polling() && interval_changed)
        record_event(EventKind::IntervalChanged, {},
                     message::interval_changed(seconds_text(this->settings().interval)));
}

void MonitorSession::start()
{
    if (settings().queries.isEmpty()) {
        emit poll_status_changed(message::nothing_to_watch, true);
        return;
    }
    // Clears what an earlier run or a refused start left in the status.
    emit poll_status_changed({}, false);
    controller_comparison_.forget(); // what was sent while no one polled is not known
    schedule_.start();
    record_event(EventKind::PollingStarted, {},
                 message::polling_started(seconds_text(settings().interval)));
    emit polling_changed(true);
}

void MonitorSession::stop()
{
    // A poll cut short gives its query here. It is written to the log alone: the series get their
    // gap from mark_gap, and the alarms do not see it.
    if (const std::optional<QString> stopped = schedule_.stop()) {
        // Its query may have gone out: the log keeps a row for every poll.
        Reading cut;
        cut.status = ReadingStatus::Cut;
        cut.text = message::poll_stopped;
        log_reading(*stopped, poll_clock_->wall_now(), cut);
    }
    mark_gap(); // the time until the next start is no data
    record_event(EventKind::PollingStopped, {}, message::polling_stopped);
    emit polling_changed(false);
}

void MonitorSession::start_log(const QString& path)
{
    // Lets the old log go before the next one opens. The assignment alone would open the new log
    // while the old one still existed, which matters when both have the same path.
    log_.reset();
    log_ = ReadingLog::open(path);
    // The file is written on the log's own thread: a failure to open or to write comes later.
    connect(log_.get(), &ReadingLog::failed, this, [this](const QString& failure) {
        log_.reset();
        emit log_status_changed(message::logging_stopped(failure), true);
    });
    emit log_status_changed(message::logging_to(QDir::toNativeSeparators(path)), false);
}

void MonitorSession::stop_log()
{
    if (!log_)
        return;
    log_.reset();
    emit log_status_changed({}, false);
}

// Null until the query's first reading. A failed reading is enough to make a series, which then
// holds only a gap.
const TrendSeries* MonitorSession::series(const QString& query) const
{
    const auto found = series_.find(query);
    return found == series_.end() ? nullptr : &found->second;
}

// Nothing until the query's first good value, so a query can have a series and still no unit.
std::optional<QString> MonitorSession::unit(const QString& query) const
{
    const auto found = units_.find(query);
    return found == units_.end() ? std::nullopt : std::optional(found->second);
}

TrendStatistics MonitorSession::statistics(const QString& query, qint64 from_ms, qint64 to_ms) const
{
    const TrendSeries* found = series(query);
    return found ? span_statistics(*found, from_ms, to_ms) : TrendStatistics{};
}

// In the order of the settings' queries, leaving out those without a good value so far. The
// pointers lead into the session's own series.
std::vector<MonitorSession::PlottedQuery> MonitorSession::plotted() const
{
    std::vector<PlottedQuery> plotted;
    for (const QString& query : settings().queries) {
        const auto unit = units_.find(query);
        if (unit != units_.end()) // a unit comes with the first value, and the series with it
            plotted.push_back({query, unit->second, &series_.at(query)});
    }
    return plotted;
}

void MonitorSession::take_reading(const QString& query, const QDateTime& wall_time,
                                  const Reading& reading)
{
    // The series and the ages go by the steady clock; the log gives the wall time.
    const QDateTime time = now();
    add_to_series(query, time.toMSecsSinceEpoch(), reading);
    log_reading(query, wall_time, reading);
    // The alarm watch counts on the bare steady clock, not on the trend time given to the series;
    // pair_states must ask it on the same clock.
    const qint64 check_ms = poll_clock_->now().count();
    if (reading.status == ReadingStatus::PortError || reading.status == ReadingStatus::Busy) {
        // The round ends here, and no query has a current value while the port is gone.
        for (const QString& watched : settings().queries)
            check_alarms(watched, check_ms, reading);
        // Sent in a second pass, so that whoever hears of one query's reading finds the severities
        // of all of them already updated.
        for (const QString& watched : settings().queries)
            emit latest_reading(watched, time, reading);
    } else if (settings().queries.contains(query)) {
        // A reading whose query has left the settings still reaches its series and the log, but
        // raises no alarm and is not announced.
        check_alarms(query, check_ms, reading);
        emit latest_reading(query, time, reading);
    }
}

void MonitorSession::add_to_series(const QString& query, qint64 time_ms, const Reading& reading)
{
    // Makes the series on first use, for a failed reading too.
    TrendSeries& series = series_[query];
    if (reading.status != ReadingStatus::Ok) {
        series.add_gap(time_ms);
        return;
    }
    series.add_value(time_ms, reading.value);
    // The first good value fixes the unit: emplace leaves an existing one as it is, so
    // plotted_changed goes out once per query.
    if (units_.emplace(query, reading.unit).second)
        emit plotted_changed();
}

void MonitorSession::log_reading(const QString& query, const QDateTime& wall_time,
                                 const Reading& reading)
{
    if (log_)
        log_->append_reading(wall_time, query, reading);
}

void MonitorSession::mark_gap()
{
    // Read once, so that the gap stands at the same time in every series.
    const qint64 gap_ms = now_ms();
    for (auto& [query, series] : series_)
        series.add_gap(gap_ms);
}

void MonitorSession::set_limits(const QString& query, const Limits& limits)
{
    // New limits can change an alarm without a new reading, so their news takes the same path as a
    // reading's.
    tell(alarm_watch_.set_limits(query, limits));
}

Limits MonitorSession::limits(const QString& query) const
{
    return alarm_watch_.limits(query);
}

void MonitorSession::set_pairs(std::vector<Pair> pairs)
{
    tell(alarm_watch_.set_pairs(std::move(pairs)));
    emit pairs_changed();
}

void MonitorSession::set_alarm_settings(const AlarmSettings& settings)
{
    tell(alarm_watch_.set_settings(settings));
    emit pairs_changed();
}

AlarmSettings MonitorSession::alarm_settings() const
{
    return alarm_watch_.settings();
}

Severity MonitorSession::severity(const QString& query) const
{
    const auto found = severities_.find(query);
    return found == severities_.end() ? Severity::Normal : found->second;
}

QString MonitorSession::severity_description(const QString& query) const
{
    const auto found = severity_descriptions_.find(query);
    return found == severity_descriptions_.end() ? QString() : found->second;
}

std::vector<PairState> MonitorSession::pair_states() const
{
    return alarm_watch_.pair_states(poll_clock_->now().count());
}

// Does nothing for an id the table does not have, or where the table reports nothing to
// acknowledge, so no event is recorded twice.
void MonitorSession::acknowledge(AlarmId id)
{
    AlarmTable& table = alarm_watch_.table();
    const AlarmRecord* record = table.find(id);
    if (!record)
        return;
    // Copied before the table changes, so that the event does not depend on the record afterwards.
    const QString source = record->source;
    if (!table.acknowledge(id))
        return;
    record_event(EventKind::AlarmAcknowledged, source, alarm_acknowledged_text(source));
    // Acknowledging can end the sound but not start it: after a silence it stays off even while
    // other alarms wait.
    set_sounding(sounding_ && table.any_unacknowledged());
    emit alarms_changed();
}

void MonitorSession::acknowledge_all()
{
    AlarmTable& table = alarm_watch_.table();
    // Gathered first, because once all are acknowledged the records no longer show which ones were
    // waiting.
    std::vector<QString> sources;
    for (const AlarmRecord& record : table.records())
        if (!record.acknowledged())
            sources.push_back(record.source);
    if (table.acknowledge_all().empty())
        return;
    for (const QString& source : sources)
        record_event(EventKind::AlarmAcknowledged, source, alarm_acknowledged_text(source));
    set_sounding(false);
    emit alarms_changed();
}

// Ends the sound without acknowledging anything; the next alarm raised sounds again.
void MonitorSession::silence()
{
    if (!sounding_)
        return;
    record_event(EventKind::Silenced, {}, message::alarms_silenced);
    set_sounding(false);
}

void MonitorSession::record_command(const QString& command, const QString& reply_first_line)
{
    controller_comparison_.forget(); // the settings may change now, as asked
    record_event(EventKind::Command, command,
                 message::command_sent(command, readout_line(reply_first_line)));
}

void MonitorSession::check_alarms(const QString& query, qint64 time_ms, const Reading& reading)
{
    // Takes the steady time for the watch's own reckoning, and the trend and wall times beside it.
    const AlarmWatch::Taken taken =
        alarm_watch_.take(time_ms, query, reading, now_ms(), poll_clock_->wall_now());
    // An invalid reading has no value to quote, so its failure stands in the description instead.
    const QString value =
        taken.severity == Severity::Invalid ? failure_text(reading) : reading_value_text(reading);
    const QString description = ::severity_description(taken.severity, taken.limit, value);
    if (description.isEmpty())
        severity_descriptions_.erase(query);
    else
        severity_descriptions_[query] = description;
    // A query seen for the first time counts as having been normal: a first normal reading is not
    // signalled, a first warning is. After that only a change is.
    if (const auto [old, added] = severities_.try_emplace(query, taken.severity);
        added ? taken.severity != Severity::Normal : old->second != taken.severity) {
        old->second = taken.severity;
        emit severity_changed(query, taken.severity);
    }
    // Comes after the severity and its description are stored, so that a listener to the alarm
    // signals reads the new ones.
    tell(taken.news);
    if (taken.pair_taken)
        emit pairs_changed();

    // Apart from limits and pairs, a setting that reads differently without a command from here
    // raises a warning. Both start and record_command make the comparison forget what it knew, so
    // a change the operator asked for is not reported.
    if (const std::optional<SettingChange> change = controller_comparison_.take(query, reading)) {
        const QString text = setting_change_text(*change);
        AlarmTable& table = alarm_watch_.table();
        const bool came_back = change->after_port_loss;
        const AlarmId raised =
            table.raise_cleared(controller_source, query, Severity::Warning, text,
                                came_back ? message::came_back_changed : message::changed_unasked,
                                now_ms(), poll_clock_->wall_now());
        record_event(EventKind::ControllerChanged, query,
                     came_back ? message::controller_came_back_changed(text)
                               : message::controller_changed_unasked(text));
        // Sounds like any other raised alarm, though it does not pass through tell.
        set_sounding(true);
        emit alarm_raised(*table.find(raised));
        emit alarms_changed();
    }
}

void MonitorSession::tell(const std::vector<AlarmNews>& news)
{
    const AlarmTable& table = alarm_watch_.table();
    for (const AlarmNews& one : news) {
        // The record is copied, so the changes below reach the alert and leave the table's own
        // record as it was.
        if (one.change == AlarmChange::Raised) {
            // The alert tells what was raised now; the list keeps the worst since the first raise.
            AlarmRecord raised = *table.find_source(one.source);
            raised.severity = one.condition.severity;
            raised.value = one.condition.value;
            raised.limit = one.condition.limit;
            record_event(EventKind::AlarmRaised, one.source,
                         alarm_raised_text(one.source, one.condition), one.condition.severity);
            set_sounding(true);
            emit alarm_raised(raised);
        } else if (one.change == AlarmChange::Cleared) {
            record_event(EventKind::AlarmCleared, one.source, alarm_cleared_text(one.source));
            // A cleared alarm still sounds until it is acknowledged or silenced, as does any other
            // still waiting.
            set_sounding(sounding_ && table.any_unacknowledged());
        }
    }
    // Once for the whole batch, after all its events are recorded.
    if (!news.empty())
        emit alarms_changed();
}

void MonitorSession::set_sounding(bool sounding)
{
    // Callers may set the same state repeatedly, as with several alarms in one batch; only a real
    // change is signalled.
    if (sounding == sounding_)
        return;
    sounding_ = sounding;
    emit sounding_changed(sounding);
}

void MonitorSession::record_event(EventKind kind, const QString& query, const QString& text,
                                  Severity severity)
{
    // The times are taken once, so the log's row and the session's record of an event agree.
    Event event{now_ms(), poll_clock_->wall_now(), kind, query, text, severity};
    if (log_)
        log_->append_event(event.wall_time, query, text);
    events_.add(event);
    // Sends the stored event rather than the local one. Adding may drop the oldest event but not
    // the newest, so the reference holds while the signal is handled directly.
    emit event_recorded(events_.newest(0));
}
