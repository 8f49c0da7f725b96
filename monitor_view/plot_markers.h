#pragma once

#include "trend/trend_view.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Something that happened, marked in every strip by a thin vertical line at its time; its text
// shows when the pointer is over the line.
struct PlotEvent {
    qint64 time_ms = 0;
    QString text;
    QString query = {}; // the query it concerns, if any: the log's and the export's query column
};

// One marker as drawn: the events whose lines would lie closer than the pointer can tell apart,
// as one line in the middle of theirs, with their count.
struct PlotMarker {
    double x = 0;
    std::vector<const PlotEvent*> events; // oldest first, of those it was made from
};

// The markers of the events inside the window of the axis, from the left.
std::vector<PlotMarker> plot_markers(const std::vector<PlotEvent>& events, const TimeAxis& axis);
// The marker within reach of x, the nearest if several; nullptr if none.
const PlotMarker* marker_near(const std::vector<PlotMarker>& markers, double x);
// What the pointer over a marker shows: each event's time and text, a line each, oldest first:
// "14:02:10  polling started".
QString marker_tip(const PlotMarker& marker);

// The marker under the pointer. In the live view markers drift with the time under a still
// pointer: the marker last found under it stays the one hovered until another is under it or
// the pointer moves more than a marker's reach from where it found it.
class MarkerHover {
public:
    // The pointer at x: the tip of the marker hovered, empty if none.
    QString tip_at(double x, const std::vector<PlotMarker>& markers);
    // The pointer gone.
    void clear() { hovered_.reset(); }

private:
    struct Hovered {
        double pointer_x = 0;
        QString tip;
    };
    std::optional<Hovered> hovered_;
};
