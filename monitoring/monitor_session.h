#pragma once

#include "alarms/alarm_table.h"
#include "alarms/alarm_watch.h"
#include "alarms/controller_comparison.h"
#include "alarms/limits_file.h"
#include "alarms/pair_check.h"
#include "alarms/severity.h"
#include "monitoring/event_record.h"
#include "polling/poll_schedule.h"
#include "saving/reading_log.h"
#include "serial_link/reading.h"
#include "trend/trend_reduction.h"
#include "trend/trend_series.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class PortSelection;
class SerialLine;

// A value older than this many intervals, or rounds where a round outlasts the interval, is no
// longer current.
inline constexpr int stale_intervals = 3;

// What the Monitor knows, without a window: the schedule of polls on the chosen port, each
// query's series and unit, the CSV log, the state of the polls, the limits and alarms, the
// pairs and the events. A window shows what its signals tell and forwards the operator's
// actions here. Times of the series, of the readings told and of the events are on the trend's
// time: the wall time when the session was made, moved on by the steady poll clock, so that a
// wall clock set back or forward drops no history and puts no point beyond the view's end. The
// log gets the wall time of each poll. Limit delays and settle times go by the poll clock. Every
// time comes from the clock it is given.
class MonitorSession : public QObject {
    Q_OBJECT

public:
    // Polls through `line` the port that `port` holds at each poll; both outlive the session.
    MonitorSession(SerialLine& line, const PortSelection& port,
                   std::unique_ptr<PollClock> poll_clock = std::make_unique<SteadyPollClock>());
    ~MonitorSession() override;
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // Taken at the next round (PollSchedule::set_settings).
    void set_settings(PollSettings settings);
    const PollSettings& settings() const { return schedule_.settings(); }
    const PollSchedule& schedule() const { return schedule_; }
    bool polling() const { return schedule_.polling(); }

    // Starts the rounds, unless no query is watched: that is told instead.
    void start();
    // No new poll begins; the time until the next start is a gap in every series.
    void stop();

    // Logs every reading from now on to the CSV file at `path`, in place of any log before.
    void start_log(const QString& path);
    void stop_log();
    bool logging() const { return log_ != nullptr; }
    // Where it logs; empty: no log.
    QString log_path() const { return log_ ? log_->path() : QString(); }

    // Now on the trend's time, in milliseconds since the epoch (UTC).
    qint64 now_ms() const { return trend_origin_ms_ + poll_clock_->now().count(); }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(now_ms(), QTimeZone::utc()); }
    // A value that has not been read again for this long is shown as old: three intervals, or
    // three rounds where the latest round took longer than the interval.
    std::chrono::milliseconds stale_after() const
    {
        return std::max(settings().interval, schedule_.round_took()) * stale_intervals;
    }

    // What was read of a query so far, if anything.
    const TrendSeries* series(const QString& query) const;
    // The unit of a query's values, once one came.
    std::optional<QString> unit(const QString& query) const;
    TrendStatistics statistics(const QString& query, qint64 from_ms, qint64 to_ms) const;

    // A watched query that has a value, with the unit it plots in.
    struct PlottedQuery {
        QString query;
        QString unit;
        const TrendSeries* series;
    };
    // The watched queries that have a value, in the order they are watched.
    std::vector<PlottedQuery> plotted() const;

    // Limits, taken from the next reading on; limits without any limit set remove a query's.
    void set_limits(const QString& query, const Limits& limits);
    // A query's limits; none set by default.
    Limits limits(const QString& query) const;
    // The pairs in the order shown; the default pair te? → ldtemp? to begin with.
    void set_pairs(std::vector<Pair> pairs);
    const std::vector<Pair>& pairs() const { return alarm_watch_.pairs(); }
    // Every query's limits and the pairs at once, as the limits file holds them.
    void set_alarm_settings(const AlarmSettings& settings);
    AlarmSettings alarm_settings() const;

    // A query's severity from its latest reading: normal before any.
    Severity severity(const QString& query) const;
    // What its readout's accessible description says of it: empty when normal, else such as
    // "alarm: above 30.0 °C high alarm; 31.2 °C" or "invalid: no reply".
    QString severity_description(const QString& query) const;
    // The pairs' states now, in the order of pairs().
    std::vector<PairState> pair_states() const;

    // The active and unacknowledged alarms, oldest first.
    const std::vector<AlarmRecord>& alarms() const { return alarm_watch_.table().records(); }
    void acknowledge(AlarmId id);
    void acknowledge_all();
    // Stops the sound until the next alarm is raised; acknowledges nothing.
    void silence();
    // Whether an alarm waits to be acknowledged and the sound has not been silenced since it
    // was raised: the window beeps while it is.
    bool sounding() const { return sounding_; }

    // The events so far; newest(0) is the latest.
    const EventRecord& events() const { return events_; }
    // A command the main window sent while the Monitor runs, and its reply's first line (or
    // the failure).
    void record_command(const QString& command, const QString& reply_first_line);

signals:
    // The latest reading of a watched query: its own, or the port's failure, which leaves no
    // query with a current value. `time` is on the trend's time.
    void latest_reading(const QString& query, const QDateTime& time, const Reading& reading);
    // A query plots for the first time: the plotted queries changed.
    void plotted_changed();
    void polling_changed(bool polling);
    // The state of the polls (rounds skipped, the port lost or back, nothing to watch) in the
    // operator's words; empty: nothing to say.
    void poll_status_changed(const QString& text, bool failed);
    // Where the log goes, or why it stopped; empty: no log.
    void log_status_changed(const QString& text, bool failed);

    // The alarm table changed: raised, updated, cleared, acknowledged or gone.
    void alarms_changed();
    // A new alarm, or one that came back or grew worse: the window beeps, asks for attention
    // and notifies.
    void alarm_raised(const AlarmRecord& alarm);
    void sounding_changed(bool sounding);
    // A query's severity changed.
    void severity_changed(const QString& query, Severity severity);
    // A pair's state may have changed, or the pairs did.
    void pairs_changed();
    // An event was added to events() and the log.
    void event_recorded(const Event& event);

private:
    // A reading came in: it goes into its series and the log, then to the window.
    void take_reading(const QString& query, const QDateTime& wall_time, const Reading& reading);
    void add_to_series(const QString& query, qint64 time_ms, const Reading& reading);
    void log_reading(const QString& query, const QDateTime& wall_time, const Reading& reading);
    // The line of every series breaks here: what follows is not joined to what came before.
    void mark_gap();
    // Limits, pairs and the controller's comparison from one reading.
    void check_alarms(const QString& query, qint64 time_ms, const Reading& reading);
    void tell(const std::vector<AlarmNews>& news);
    void set_sounding(bool sounding);
    void record_event(EventKind kind, const QString& query, const QString& text,
                      Severity severity = Severity::Normal);

    PollClock* poll_clock_; // owned by the schedule
    PollSchedule schedule_;
    qint64 trend_origin_ms_ = 0; // the trend's time when the poll clock read 0
    std::unique_ptr<ReadingLog> log_;
    std::map<QString, TrendSeries> series_;
    std::map<QString, QString> units_; // of each query's values, once one came

    AlarmWatch alarm_watch_;
    std::map<QString, Severity> severities_;
    std::map<QString, QString> severity_descriptions_; // of the queries not normal
    ControllerComparison controller_comparison_;
    bool sounding_ = false;
    EventRecord events_;
};
