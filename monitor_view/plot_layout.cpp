/*
 * Divides the plot's area into strips, one for each unit, and maps positions back to them.
 * lay_out_strips comes first, as strip_at and strips_time_axis work on its result and rely on it
 * holding at least one strip. The strips share their left edge and width, which is why the first
 * one's area is enough to define the time axis for all.
 */
#include "monitor_view/plot_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int top_margin = 2;
constexpr int strip_spacing = 10;
// Below a strip's unit and legend, and above the time labels.
constexpr int header_padding = 4;
constexpr int time_axis_padding = 6;
constexpr int right_margin = 10;
// Between the value labels and the strips.
constexpr int value_label_margin = 8;

} // namespace

std::vector<PlotStrip> lay_out_strips(const std::vector<QString>& trace_units, QSizeF size,
                                      const PlotTextSizes& texts)
{
    std::vector<PlotStrip> strips;
    for (int i = 0; i < int(trace_units.size()); ++i) {
        auto same_unit = [&](const PlotStrip& s) { return s.unit == trace_units[i]; };
        auto strip = std::find_if(strips.begin(), strips.end(), same_unit);
        // insert returns an iterator to the new strip, valid even if the vector had to move its
        // elements.
        if (strip == strips.end())
            strip = strips.insert(strips.end(), PlotStrip{trace_units[i], {}, {}, {}});
        strip->traces.push_back(i);
    }
    if (strips.empty())
        strips.push_back({}); // the axes alone

    // Wide enough for the labels of a reading such as -1234.5, so that the plot does not move
    // sideways as the ranges change.
    const double axis_width = texts.value_label_width + value_label_margin;
    const double header_height = texts.text_height + header_padding;
    const double bottom = size.height() - texts.tick_height - time_axis_padding;
    const double count = double(strips.size());
    // The spacing lies only between strips. At a height of 400 with tick labels 12 high, bottom is
    // 382, and two strips get (382 - 2 - 10) / 2 = 185 each, header included.
    const double strip_height = (bottom - top_margin - strip_spacing * (count - 1)) / count;
    double top = top_margin;
    for (PlotStrip& strip : strips) {
        strip.header = QRectF(0, top, size.width() - right_margin, header_height);
        // A plot too small for its texts still gets areas of one pixel, never negative ones.
        strip.area = QRectF(axis_width, top + header_height,
                            std::max(1.0, size.width() - right_margin - axis_width),
                            std::max(1.0, strip_height - header_height));
        top += strip_height + strip_spacing;
    }
    return strips;
}

// Adds up the same margins that lay_out_strips takes away, so the two must change together.
double height_for_strips(int strips, const PlotTextSizes& texts)
{
    return top_margin + strips * (texts.text_height + header_padding + strip_height_min) +
           (strips - 1) * strip_spacing + texts.tick_height + time_axis_padding;
}

int strip_at(const std::vector<PlotStrip>& strips, double y)
{
    for (int s = 0; s < int(strips.size()); ++s) {
        // The gap is split halfway between the strips above and below it; anything further down
        // falls to the last strip.
        if (y < strips[s].area.bottom() + strip_spacing / 2.0)
            return s;
    }
    return int(strips.size()) - 1;
}

TimeAxis strips_time_axis(const std::vector<PlotStrip>& strips, std::pair<qint64, qint64> window,
                          double device_pixel_ratio)
{
    const QRectF& area = strips.front().area;
    // An area 500 wide at a ratio of 1.5 gives 750 columns.
    return {window.first, window.second, area.left(), area.width(),
            std::max(1, int(area.width() * device_pixel_ratio))};
}
