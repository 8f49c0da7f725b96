#pragma once

#include "monitor_view/plot_axes.h"
#include "monitor_view/plot_layout.h"
#include "monitor_view/plot_limits.h"
#include "monitor_view/plot_markers.h"
#include "monitor_view/plot_navigation.h"
#include "monitor_view/plot_strokes.h"

#include <QSizeF>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

// What the plot is given to show.
struct PlotContent {
    std::vector<PlotTrace> traces;
    FixedRanges fixed_ranges;
    std::vector<PlotEvent> events;
    std::map<QString, std::vector<PlotLimitLine>> limit_lines; // by unit
};

// A limit line where it crosses its strip.
struct StripLimitLine {
    double y = 0;
    Severity severity = Severity::Warning;
};

// One strip as it is drawn: its range, the grid's ticks (the meanings of a strip of states), the
// limit lines inside the range and each trace's strokes, set points last so that a reading on its
// set point does not hide it.
struct StripScene {
    PlotStrip strip;
    ValueScale scale;
    std::vector<ValueTick> value_ticks;
    std::vector<StripLimitLine> limit_lines;
    std::vector<TraceStrokes> traces;
};

// The cursor as drawn: a line through every strip in the middle of its column, and a label in the
// strip it was put in with its time and what each of that strip's traces reads there.
struct CursorScene {
    double x = 0;
    int strip = 0; // index into the strips
    QStringList lines;
};

// Everything the plot draws of its content and its navigation at a size, but where the texts
// that only the fonts measure go: the strips, the time ticks they share, the events' markers, the
// band of a zoom drag and the cursor. A strip whose traces are all states is labelled off and on.
struct PlotScene {
    TimeAxis axis;
    std::vector<TimeTick> time_ticks;
    std::vector<StripScene> strips;
    std::vector<PlotMarker> markers;
    std::optional<std::pair<double, double>> zoom_band; // its left and right x
    std::optional<CursorScene> cursor;                  // where it stands inside the window
};
PlotScene plot_scene(const PlotContent& content, const PlotNavigation& navigation, QSizeF size,
                     double device_pixel_ratio, const PlotTextSizes& texts);
// The units of the traces, trace by trace: what the strips are laid out from.
std::vector<QString> trace_units(const std::vector<PlotTrace>& traces);
