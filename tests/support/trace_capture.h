/*
 * Redirects trace lines into a list until destruction restores the earlier sink.
 */
#pragma once

#include "base/trace.h"

#include <QStringList>

// Collects the trace lines written while it lives.
class TraceCapture {
public:
    TraceCapture()
        : previous_(trace::set_sink([this](const QString& line) { lines.append(line); }))
    {
    }
    ~TraceCapture() { trace::set_sink(std::move(previous_)); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Declared before previous_, so it is constructed before the sink can append.
    QStringList lines;

private:
    trace::Sink previous_;
};
