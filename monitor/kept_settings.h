#pragma once

#include "alarms/limits_file.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// What the Monitor keeps between runs in the program's settings (QSettings), so that it opens as
// the operator left it. Each value is absent until the operator has set it once; the window then
// opens with its default, as it does for a value that its control would not take (nan, one out
// of range). No widgets here.
struct KeptMonitorSettings {
    std::optional<QStringList> queries; // ticked, in the catalogue's order
    std::optional<double> interval_s;
    std::optional<double> reply_timeout_s;
    std::optional<double> grace_s;
    std::optional<qint64> span_s;
    // The frame's top-left corner and the size inside it, in Qt's global device-independent
    // pixels, as QWidget::move and QWidget::resize take them.
    std::optional<QRect> geometry;
    // Every query's limits and the pairs, kept in the limits file's format.
    std::optional<AlarmSettings> alarms;

    friend bool operator==(const KeptMonitorSettings&, const KeptMonitorSettings&) = default;
};

KeptMonitorSettings load_monitor_settings();
// Writes the values present; those absent stay as they were kept.
void keep_monitor_settings(const KeptMonitorSettings& settings);
