#pragma once

#include "alarms/limits.h"
#include "alarms/pair_check.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// The limits file's format name and version, written and checked here only.
inline const QString limits_format = QStringLiteral("tavro-limits");
inline constexpr int limits_version = 1;

// No limits file comes near this size; a file past it is none.
inline constexpr qint64 limits_size_max = 1024 * 1024;
// The longest delay or settle time a file may give: a day, the Monitor's longest span.
inline constexpr int limits_duration_max_s = 86400;

// Every query's limits and the pairs, as the Monitor keeps them and the limits file holds them.
struct AlarmSettings {
    std::map<QString, Limits> limits; // by query; a query without limits is absent
    std::vector<Pair> pairs{Pair{}};
    bool operator==(const AlarmSettings&) const = default;
};

// The file's text: {"format": "tavro-limits", "version": 1, "limits": {"ldtemp?": {"low_alarm":
// 15, "high_warning": 28, "high_alarm": 30, "deadband": 0.2, "delay_s": 2}, ...}, "pairs":
// [{"set": "te?", "actual": "ldtemp?", "tolerance": 0.5, "settle_s": 10, "delay_s": 60}]}.
QByteArray limits_json(const AlarmSettings& settings);

// Alarm settings read back, or why the text holds none.
struct LimitsRead {
    std::optional<AlarmSettings> settings;
    QString error; // "FILE is not a limits file: why", "FILE: ldtemp?: the high warning ..."
};
// `name` names the text in the error, the file's path for instance. Every query named is one
// of the catalogue's, and no object holds a key twice.
LimitsRead parse_limits_json(const QByteArray& json, const QString& name);

// Reads the file at `path`: only a regular file, up to limits_size_max. A pipe or a device
// could keep the caller waiting for ever, and the Monitor reads on its window's thread.
LimitsRead read_limits_file(const QString& path);
// Saves as saving/'s write_file does; "<the system's reason>: <native path>" on failure.
std::optional<QString> write_limits_file(const QString& path, const AlarmSettings& settings);
