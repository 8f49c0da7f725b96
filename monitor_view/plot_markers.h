#pragma once

#include "trend/trend_view.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// Something that happened, marked in every strip by a thin vertical line at its time; its text
// shows when the pointer is over the line.
struct PlotEvent {
    qint64 time_ms = 0;
    QString text;
    QString query = {}; // the query it concerns, if any: the log's and the export's query column
};

// The x of each event's marker inside the window of the axis.
std::vector<double> marker_positions(const std::vector<PlotEvent>& events, const TimeAxis& axis);
// The event whose marker is within reach of x, the nearest if several; nullptr if none.
const PlotEvent* event_near(const std::vector<PlotEvent>& events, const TimeAxis& axis, double x);
// What the pointer over a marker shows: "14:02:10  Polling started".
QString event_tip(const PlotEvent& event);
