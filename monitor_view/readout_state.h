#pragma once

#include "alarms/severity.h"
#include "serial_link/reading.h"
#include "trend/trend_reduction.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

// What one readout shows, finished: its widget sets its labels from this and decides nothing.
struct ReadoutState {
    QString value = QStringLiteral("\u2013"); // the number, a reply's text, or the failure
    QString unit;
    QString age = QStringLiteral("no value yet"); // "12 s ago", "last 30.0 °C, 18 s ago"
    QString statistics;    // over the plotted span: "min 24.9  max 25.1  mean 25.00"
    bool failed = false;   // the latest poll gave no value: its failure stands in the value's place
    bool unparsed = false; // a reply that is no value, shown as text
    bool stale = false;    // greyed and marked "stale": failed, or older than current
    bool age_stale = false; // the last good value is older than current
    Severity severity = Severity::Normal;
    QString description; // what a screen reader says of it

    bool operator==(const ReadoutState&) const = default;
};

// What a readout knows of its query: the latest reading and the last good one, with their time.
struct ReadoutInput {
    std::optional<Reading> latest;
    std::optional<Reading> last_good;
    qint64 last_good_ms = 0; // on the session's trend time
    Severity severity = Severity::Normal;
    QString severity_description; // "alarm: above 30.0 °C high alarm; 31.2 °C"
    TrendStatistics statistics;
    bool paused_view = false;   // the statistics cover a view that no longer follows the newest
    bool state_reading = false; // a state (ld?, cw?): no mean
};

// The readout as of `now_ms`: a value older than `stale_after` is stale, and so is one whose
// latest poll failed.
ReadoutState readout_state(const ReadoutInput& input, qint64 now_ms,
                           std::chrono::milliseconds stale_after);

// A good reading as the readout and its description give it: "25.0 °C", or the text of a reply
// that is no value.
QString shown_value(const Reading& reading);

// A time of day as the Monitor tells it: "04:53:32".
QString clock_time_text(const QDateTime& time);

// A time gone by as a readout tells it: "12 s", "3 min", "2 h 5 min".
QString duration_text(qint64 seconds);
