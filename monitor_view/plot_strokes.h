#pragma once

#include "monitor_view/plot_axes.h"
#include "trend/trend_reduction.h"
#include "trend/trend_series.h"
#include "trend/trend_view.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <vector>

// One query's line in the plot. The series belongs to the caller and must outlive its use here.
struct PlotTrace {
    QString query;
    QString unit; // traces of one unit share a strip and its y axis; may be empty
    const TrendSeries* series = nullptr;
    QColor colour;
    bool dashed = false;    // where its colour repeats one of the strip's
    bool steps = false;     // each value holds until the next (a state, a setting), no ramp
    bool set_point = false; // drawn dashed and over the strip's other traces, never hidden
    bool state = false;     // 0 or 1: off or on (is_state_query)

    bool drawn_dashed() const { return dashed || set_point; }
};

// The number of trace colours before they repeat.
inline constexpr int trace_colours = 8;
// The colour of the index-th trace, from a fixed palette that readers with the common kinds of
// colour blindness still tell apart; it repeats after trace_colours. Invalid where the text
// colour stands in.
QColor trace_palette_colour(int index);

// The width of a trace's line, in pixels.
inline constexpr double trace_line_width = 1.5;

// What a trace draws of its columns. Per column a bar from min to max, joined to the next
// column's first value unless a failed poll lies between. Where the next column is the neighbour,
// the bar reaches over the join instead, so that a dense trace is a run of rectangles, the
// cheapest shape to fill, and lines are drawn only between columns apart. A reading alone between
// gaps is a dot. A state's join holds its value across and steps at the next reading, never a
// ramp. A dashed trace is polylines instead, stroked with their dashes as one path.
struct TraceStrokes {
    QColor colour;
    bool dashed = false;
    QList<QRectF> bars;         // filled, trace_line_width wide
    QList<QLineF> joins;        // stroked
    QList<QPointF> dots;        // filled circles
    QList<QPolygonF> polylines; // a dashed trace's, stroked
};
TraceStrokes trace_strokes(const std::vector<TrendColumn>& columns, const TimeAxis& axis,
                           const ValueScale& scale, const PlotTrace& trace);
