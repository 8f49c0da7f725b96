#include "monitoring/monitor_session.h"

#include "base/messages.h"
#include "polling/poll_timing.h"
#include "serial_link/port_selection.h"

#include <QDir>

MonitorSession::MonitorSession(SerialLine& line, const PortSelection& port,
                               std::unique_ptr<PollClock> poll_clock)
    : schedule_(
          line, [&port] { return port.port(); }, std::move(poll_clock))
{
    connect(&schedule_, &PollSchedule::reading_taken, this, &MonitorSession::take_reading);
    connect(&schedule_, &PollSchedule::rounds_skipped, this,
            [this](int rounds, std::chrono::milliseconds round_took) {
                emit poll_status_changed(
                    message::polls_skipped(rounds, seconds_text(round_took, 1)), false);
            });
    connect(&schedule_, &PollSchedule::port_lost, this, [this](const QString& reason) {
        mark_gap();
        emit poll_status_changed(
            message::polls_lost_port(reason, seconds_text(settings().interval)), true);
    });
    connect(&schedule_, &PollSchedule::port_back, this,
            [this] { emit poll_status_changed(message::polls_port_back, false); });
}

MonitorSession::~MonitorSession() = default;

void MonitorSession::set_settings(PollSettings settings)
{
    schedule_.set_settings(std::move(settings));
}

void MonitorSession::start()
{
    if (settings().queries.isEmpty()) {
        emit poll_status_changed(message::nothing_to_watch, true);
        return;
    }
    emit poll_status_changed({}, false);
    schedule_.start();
    emit polling_changed(true);
}

void MonitorSession::stop()
{
    schedule_.stop();
    mark_gap(); // the time until the next start is no data
    emit polling_changed(false);
}

void MonitorSession::start_log(const QString& path)
{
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

const TrendSeries* MonitorSession::series(const QString& query) const
{
    const auto found = series_.find(query);
    return found == series_.end() ? nullptr : &found->second;
}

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
    const QDateTime time = clock_.now();
    add_to_series(query, time.toMSecsSinceEpoch(), reading);
    log_reading(query, wall_time, reading);
    if (reading.status == ReadingStatus::PortError || reading.status == ReadingStatus::Busy) {
        // The round ends here, and no query has a current value while the port is gone.
        for (const QString& watched : settings().queries)
            emit latest_reading(watched, time, reading);
    } else if (settings().queries.contains(query)) {
        emit latest_reading(query, time, reading);
    }
}

void MonitorSession::add_to_series(const QString& query, qint64 time_ms, const Reading& reading)
{
    TrendSeries& series = series_[query];
    if (reading.status != ReadingStatus::Ok) {
        series.add_gap(time_ms);
        return;
    }
    series.add_value(time_ms, reading.value);
    if (units_.emplace(query, reading.unit).second)
        emit plotted_changed();
}

void MonitorSession::log_reading(const QString& query, const QDateTime& wall_time,
                                 const Reading& reading)
{
    if (log_)
        log_->append(wall_time, query, reading);
}

void MonitorSession::mark_gap()
{
    const qint64 now_ms = clock_.now_ms();
    for (auto& [query, series] : series_)
        series.add_gap(now_ms);
}
