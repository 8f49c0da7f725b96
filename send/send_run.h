#pragma once

#include "line/serial_line.h"
#include "send/command_source.h"
#include "send/exchange_report.h"
#include "send/send_options.h"

#include <QObject>

#include <optional>

class QSocketNotifier;

// One run of tavro-send: the port chosen, then the commands in order, each checked and then
// exchanged on the line, its outcome reported as it ends. The run ends the event loop with its
// exit status.
class SendRun : public QObject {
    Q_OBJECT

public:
    SendRun(SerialLine& line, const SendOptions& options);
    ~SendRun() override;

    // Starts the run once the event loop runs.
    void start();
    // A stop signal: the exchange under way stops with its reply so far, and the run ends.
    void stop(int signal_number);

private:
    void take_port_list(SerialLine::RequestId id, const PortListing& listing);
    void next_command();
    void take_outcome(SerialLine::RequestId id, const ExchangeOutcome& outcome);
    void read_input();
    void take_input();
    void finish(int status);

    SerialLine& line_;
    SendOptions options_;
    ExchangeSettings settings_;
    ExchangeReport report_;
    CommandSource commands_;
    QSocketNotifier* input_notifier_ = nullptr;
    std::optional<SerialLine::RequestId> pending_;
    QString pending_command_;
    std::optional<int> stop_signal_;
    int first_failure_ = 0;
    bool finished_ = false;
};
