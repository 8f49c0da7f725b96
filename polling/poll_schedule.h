#pragma once

#include "commands/command_list.h"
#include "line/serial_line.h"
#include "polling/poll_clock.h"
#include "polling/poll_timing.h"
#include "serial_link/exchange_timing.h"
#include "serial_link/reading.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A poll of a query that answers in one line reads from the moment it is written: the reply ends
// a grace after its line end, and nothing within the reply timeout is no reply.
inline constexpr double poll_reply_timeout_min_s = 0.05;
inline constexpr double poll_reply_timeout_max_s = timeout_max_s;
inline constexpr double poll_grace_min_s = 0;
inline constexpr double poll_grace_max_s = 1;

// A query of several lines is read with the monitor's short timing until silent, and cut after
// this, so that an operator's Send never waits long behind a babbling device.
inline constexpr std::chrono::seconds poll_time_limit{2};

// How a poll reads its query: as one line, as `reply` says, where the catalogue says it answers
// in one; else with the monitor's short timing until silent, cut after poll_time_limit.
void read_as_poll(ExchangeSettings& settings, const QString& query, const OneLineReply& reply);

// How soon a port that another program holds is tried again, within the round.
inline constexpr std::chrono::milliseconds poll_busy_retry{100};

// What the monitor polls, and how; as it stands, what the Monitor polls when it first opens.
struct PollSettings {
    QStringList queries{laser_query, "te?", "ldtemp?", "lht?"}; // a round asks them in this order
    std::chrono::milliseconds interval{std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(poll_interval_default_s))};
    OneLineReply reply; // the reply timeout and grace of the queries that answer in one line
};

// Rounds of queries on a fixed schedule: a round starts every interval and asks its queries one
// at a time through the line's queue, so that an operator's Send waits at most for one poll. A
// round that outlasts the interval makes the next start at the first due time after it: missed
// rounds are skipped, never piled up. A port that fails ends its round; the next round tries
// again, and the schedule says when the port answers again. A port that another program holds
// is not gone: its poll is tried again until the round's time is up, then told as busy.
class PollSchedule : public QObject {
    Q_OBJECT

public:
    // `port` names the port to poll at the time of each poll.
    PollSchedule(SerialLine& line, std::function<QString()> port,
                 std::unique_ptr<PollClock> clock = std::make_unique<SteadyPollClock>());
    // Cancels the poll under way.
    ~PollSchedule() override;
    PollSchedule(const PollSchedule&) = delete;
    PollSchedule& operator=(const PollSchedule&) = delete;

    // Starts a round now, and one every interval after it.
    void start();
    // No new poll begins, and the one under way stops at once, untold: its query is returned, so
    // that the caller can record it.
    std::optional<QString> stop();
    bool polling() const { return polling_; }

    // Taken at the next poll: the queries at the next round, the interval at the next round's
    // start.
    void set_settings(PollSettings settings) { settings_ = std::move(settings); }
    const PollSettings& settings() const { return settings_; }
    // How long the latest round took from its first poll to the end of its last; 0 before one
    // ended.
    std::chrono::milliseconds round_took() const { return round_took_; }

signals:
    // `time` is when the query was written (UTC).
    void reading_taken(const QString& query, const QDateTime& time, const Reading& reading);
    // A round took `round_took`, so that the next starts `count` intervals late.
    void rounds_skipped(int count, std::chrono::milliseconds round_took);
    // The port failed after answering (or at the first poll); `reason` says how.
    void port_lost(const QString& reason);
    void port_back();

private:
    void begin_round();
    void poll_next();
    void end_round();
    // When the round under way is due to give way to the next.
    std::chrono::milliseconds round_deadline() const;
    void take_outcome(const ExchangeOutcome& outcome);

    SerialLine& line_;
    std::function<QString()> port_;
    std::unique_ptr<PollClock> clock_;
    PollSettings settings_;
    bool polling_ = false;
    bool port_failed_ = false;
    // Round k of the schedule is due k intervals after its first; a changed interval starts a
    // new schedule at the round under way.
    std::chrono::milliseconds first_start_{0};
    std::chrono::milliseconds schedule_interval_{0};
    qint64 slot_ = 0; // of the round under way
    std::chrono::milliseconds round_began_{0};
    std::chrono::milliseconds round_took_{0};
    QStringList round_left_; // the queries of this round not yet asked

    struct Poll {
        SerialLine::RequestId id;
        QString query;
        bool stopped = false; // its outcome is dropped
    };
    std::optional<Poll> in_flight_;
};
