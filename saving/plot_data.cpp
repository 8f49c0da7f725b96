/*
 * Builds one CSV text from events and trace points that fall in a half-open time range. Each
 * becomes a row that keeps its time beside its finished text; the rows are then sorted by time and
 * joined under the header.
 */
#include "saving/plot_data.h"

#include "saving/reading_log.h"
#include "trend/trend_view.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

QByteArray plot_data_csv(const std::vector<ExportedTrace>& traces,
                         const std::vector<ExportedEvent>& events, qint64 from_ms, qint64 to_ms)
{
    struct Row {
        qint64 time_ms;
        QString text;
    };
    std::vector<Row> rows;
    auto time_of = [](qint64 time_ms) { return QDateTime::fromMSecsSinceEpoch(time_ms); };
    auto elapsed = [from_ms](qint64 time_ms) {
        // With from_ms 1000, a point at 3500 gives 2500 ms, which the row shows as 2.500.
        return std::chrono::milliseconds(time_ms - from_ms);
    };
    for (const ExportedEvent& event : events) {
        if (event.time_ms >= from_ms && event.time_ms < to_ms)
            rows.push_back(
                {event.time_ms, event_log_row(time_of(event.time_ms), elapsed(event.time_ms),
                                              event.query, event.text)});
    }
    for (const ExportedTrace& trace : traces) {
        trace.series.for_each_point(from_ms, to_ms, [&](qint64 time_ms, double value) {
            if (TrendSeries::is_gap(value))
                return;
            Reading reading;
            reading.status = ReadingStatus::Ok;
            reading.label = trace.query;
            // The decimal that the stored float stands for, not the float's binary expansion.
            reading.value_text = trend_value_text(value);
            // Parsed back from the decimal because the row prints this double in its shortest
            // form: a float 0.1 merely widened would print as 0.10000000149011612.
            reading.value = reading.value_text.toDouble();
            reading.unit = trace.unit;
            rows.push_back({time_ms, reading_log_row(time_of(time_ms), elapsed(time_ms),
                                                     trace.query, reading)});
        });
    }
    // Must be stable: rows of equal time keep the order of the loops above, which is why events
    // are pushed before the traces.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.time_ms < b.time_ms; });
    QString text = QString::fromLatin1(reading_log_header) + QStringLiteral("\r\n");
    for (const Row& row : rows)
        text += row.text + QStringLiteral("\r\n");
    return text.toUtf8();
}
