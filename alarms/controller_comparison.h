#pragma once

#include "serial_link/reading.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// A setting read differently after the port was lost than before it.
struct SettingChange {
    QString query;
    QString before; // "28.0 °C"
    QString after;
};

// "te? 28.0 °C → 25.0 °C".
QString setting_change_text(const SettingChange& change);

// The settings polled before a loss of the port against those polled after it: a difference (te
// 28 → 25, the laser off after being on) means that the controller was reset, by a power cycle
// for instance, and is a warning.
class ControllerComparison {
public:
    // Compares the readings of these queries only (those of the settings a restore puts back).
    explicit ControllerComparison(QStringList compared_queries);

    // A reading while polling: before a loss, the setting's value is kept; after one, its first
    // value is compared with the one kept, and the change, if any, returned.
    std::optional<SettingChange> take(const QString& query, const Reading& reading);
    // The port was lost: the next value of each setting is compared with its last.
    void port_lost();

private:
    QStringList compared_queries_;
    std::map<QString, Reading> last_; // each setting's latest value
    QStringList awaited_;             // settings to compare at their first value after a loss
};
