#pragma once

#include "serial_link/reading.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// A setting that reads otherwise than it did, with no command sent in between.
struct SettingChange {
    QString query;
    QString before; // "28.0 °C"
    QString after;
    bool after_port_loss = false; // the port was lost in between
};

// "te? 28.0 °C → 25.0 °C".
QString setting_change_text(const SettingChange& change);

// Each setting as polled against its value before. A setting that changes while no command was
// sent means that the controller was reset (a power cycle puts te back to 25 and the laser off)
// or changed by something else, and is a warning. On an RS-232 port a power cycle need not show
// as a loss of the port, so every poll is compared, not only those after a loss.
class ControllerComparison {
public:
    // Compares the readings of these queries only (those of the settings a restore puts back).
    explicit ControllerComparison(QStringList compared_queries);

    // A reading while polling: a value of a setting other than its last is a change.
    std::optional<SettingChange> take(const QString& query, const Reading& reading);
    // The port was lost: a change found at the next value of a setting is told as after it.
    void port_lost();
    // A command was sent, or the polls start anew: the next value of each setting is its own.
    void forget();

private:
    QStringList compared_queries_;
    std::map<QString, Reading> last_; // each setting's latest value
    QStringList awaited_;             // settings not read again since a loss
};
