#pragma once

#include "send/restore.h"
#include "send/send_options.h"
#include "send/snapshot.h"
#include "serial_link/exchange.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

// A snapshot's settings put back, --restore: the snapshot's serial numbers compared with the
// controller's, the settings read, then the steps of restore_plan taken in order, one line each
// on standard output. Ends by calling `done` with the exit status.
class RestoreRun {
public:
    using Then = std::function<void(const ExchangeOutcome&)>;
    // Exchanges a command and hands its outcome to `then`; never calls back when the run is to
    // stop instead.
    using Exchange = std::function<void(const QString& command, Then then)>;

    RestoreRun(const SendOptions& options, Exchange exchange, std::function<void(int)> done);

    void start();

private:
    void check_serials(qsizetype index);
    void read_settings(qsizetype index);
    void next_step();
    void set(const RestoreStep& step);
    void step_done(const QString& name, const QString& what, int status);
    // A dry run's step that would change the setting.
    void would_send(const QString& name, const QString& what);

    SendOptions options_;
    Exchange exchange_;
    std::function<void(int)> done_;
    QList<SnapshotQuery> snapshot_;
    QHash<QString, ExchangeOutcome> read_; // the controller's settings, by name
    QList<RestoreStep> plan_;
    qsizetype next_step_ = 0;
    QStringList failed_; // the settings that failed so far
    int first_failure_ = 0;
    bool would_change_ = false; // in a dry run
};
