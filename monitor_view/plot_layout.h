#pragma once

#include "monitor_view/plot_axes.h"
#include "trend/trend_view.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <utility>
#include <vector>

// The least height of a strip's plotting area that still reads; the plot asks to be high enough
// for every strip to have it.
inline constexpr int strip_height_min = 60;

// The sizes of the plot's texts, in pixels, as its fonts give them.
struct PlotTextSizes {
    double text_height = 0;       // a strip's header: its unit and legend
    double tick_height = 0;       // the tick labels
    double value_label_width = 0; // the widest value label, "-00000.0" in the tick font
    TimeLabelWidths time_label_widths;
};

// One horizontal strip of the plot, for one unit, with its own y axis.
struct PlotStrip {
    QString unit;
    std::vector<int> traces; // indices into the traces
    QRectF area;             // where the lines are drawn
    QRectF header;           // the unit and the legend, above the area
};

// The strips of traces of these units, in the order each unit first comes, laid out in a plot of
// `size`: one column of value labels on the left and the time labels below, shared by all. With
// no trace, one empty strip for the axes alone.
std::vector<PlotStrip> lay_out_strips(const std::vector<QString>& trace_units, QSizeF size,
                                      const PlotTextSizes& texts);
// The height at which each of `strips` strips has a plotting area of strip_height_min.
double height_for_strips(int strips, const PlotTextSizes& texts);
// The index of the strip at y, or of the nearest one.
int strip_at(const std::vector<PlotStrip>& strips, double y);
// The time axis of the strips for the window shown, in one column per device pixel.
TimeAxis strips_time_axis(const std::vector<PlotStrip>& strips, std::pair<qint64, qint64> window,
                          double device_pixel_ratio);
