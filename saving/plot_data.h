#pragma once

#include "trend/trend_series.h"

#include <QByteArray>
#include <QString>

#include <vector>

// What the Monitor's "Export data…" writes: the readings of the plot's traces in the time shown,
// and the events of that time, in the monitor's log's form (saving/reading_log.h).
// A copy of a trace's series, so that the export can be made on another thread.
struct ExportedTrace {
    QString query;
    QString unit;
    TrendSeries series;
};

struct ExportedEvent {
    qint64 time_ms = 0;
    QString query; // may be empty
    QString text;
};

// The log's header, then a row for every reading of every trace in [from_ms, to_ms) and for
// every event there, oldest first; at one time, the events, then the readings in the traces'
// order. elapsed_s counts from from_ms. A series keeps the values and not the replies, so the
// reply column is empty, and a failed poll, kept only as a break in the line, has no row: the
// log has both. UTF-8, CRLF line ends.
QByteArray plot_data_csv(const std::vector<ExportedTrace>& traces,
                         const std::vector<ExportedEvent>& events, qint64 from_ms, qint64 to_ms);
