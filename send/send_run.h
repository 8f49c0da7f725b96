#pragma once

#include "alarms/alarm_watch.h"
#include "commands/command_list.h"
#include "line/serial_line.h"
#include "send/command_source.h"
#include "send/exchange_report.h"
#include "send/send_options.h"

#include <QObject>

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;
class RestoreRun;

// One run of tavro-send: the port chosen, then the commands in order, each checked and then
// exchanged on the line, its outcome reported as it ends, in one round or repeated; or a snapshot
// of every query, or a snapshot's settings put back. The run ends the event loop with its exit
// status.
class SendRun : public QObject {
    Q_OBJECT

public:
    // With `limits`, each reply is checked against them (--limits).
    SendRun(SerialLine& line, const SendOptions& options,
            std::optional<AlarmSettings> limits = std::nullopt);
    ~SendRun() override;

    // Starts the run once the event loop runs.
    void start();
    // A stop signal: the exchange under way stops with its reply so far, and the run ends.
    void stop(int signal_number);

private:
    using Then = std::function<void(const ExchangeOutcome&)>;
    // The run's own queries (a snapshot's, a restore's, read-backs) are read as one line where
    // the catalogue says they answer in one; the operator's as polls, where the timing says so.
    enum class ChosenBy { Operator, Program };

    void take_port_list(const PortListing& listing);
    void start_on_port();
    // Puts the command in the line's queue; `then` takes its outcome. A port another program
    // holds is tried again until the busy wait runs out. `another_follows`: the run asks for its
    // next exchange as soon as this one's outcome is in, and the port stays open for it.
    void exchange(const QString& command, Then then, ChosenBy chosen_by = ChosenBy::Operator,
                  bool another_follows = false);
    void send_pending();
    void take_outcome(const ExchangeOutcome& outcome);
    // Ends the run when a stop signal came.
    bool stopping();
    void note_failure(int status);
    // The severity of a query's reply with --limits, each alarm raised or cleared told.
    std::optional<Severity> check_limits(const QString& query, const ExchangeOutcome& outcome);
    // The first failure's status, else whether an alarm was raised.
    int run_status() const;

    void next_command();
    // `command` as given, `sent` as checked and sent.
    void take_command_outcome(const QString& command, const QString& sent,
                              const ExchangeOutcome& outcome);
    void take_read_back(const QString& command, const ExchangeOutcome& outcome);
    void after_command(int status);
    // The commands given have all been sent: the run ends, or the next round starts, back to
    // back or on its schedule.
    void end_round();

    void next_snapshot_query();

    void read_input();
    void take_input();
    void finish(int status);

    SerialLine& line_;
    SendOptions options_;
    const CommandCatalogue& catalogue_ = command_catalogue();
    ExchangeSettings settings_;
    ExchangeReport report_;
    CommandSource commands_;
    qint64 rounds_done_ = 0;
    qint64 round_slot_ = 0;           // of the round under way on the schedule of --every
    QElapsedTimer since_first_round_; // monotonic, unlike the wall clock
    bool overrun_told_ = false;       // that rounds outlast --every, said once
    QTimer* round_timer_ = nullptr;
    QSocketNotifier* input_notifier_ = nullptr;
    std::optional<SerialLine::RequestId> pending_;
    ExchangeRequest pending_request_; // the pending command's, tried again while busy
    Then then_;
    QDateTime first_try_; // of the pending command, for the busy wait
    QStringList queries_; // a snapshot's
    qsizetype next_query_ = 0;
    QJsonArray entries_;
    QDateTime started_at_;
    std::unique_ptr<RestoreRun> restore_;
    std::optional<int> stop_signal_;
    int first_failure_ = 0;
    std::optional<AlarmWatch> alarm_watch_;
    bool alarm_raised_ = false;
    bool finished_ = false;
};
