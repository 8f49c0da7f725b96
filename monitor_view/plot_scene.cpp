/*
 * Puts together what is to be drawn from the content, the navigation state and the size. Strips
 * are laid out first because the time axis takes its place from them, and ticks, markers, traces
 * and cursor are then all placed on that one axis. For each strip the traces are reduced to
 * columns, the columns give the range of values, and the range gives the scale for ticks, limit
 * lines and strokes. The navigation is only read.
 */
#include "monitor_view/plot_scene.h"

#include <algorithm>
#include <limits>

// One entry for each trace, repeats included, because lay_out_strips uses the position in this
// list as the trace's index.
std::vector<QString> trace_units(const std::vector<PlotTrace>& traces)
{
    std::vector<QString> units;
    for (const PlotTrace& trace : traces)
        units.push_back(trace.unit);
    return units;
}

namespace {

std::optional<CursorScene> cursor_scene(const std::vector<PlotTrace>& traces,
                                        const std::vector<PlotStrip>& strips, const TimeAxis& axis,
                                        const PlotNavigation& navigation)
{
    const std::optional<qint64> cursor_ms = navigation.cursor_ms();
    if (!cursor_ms)
        return std::nullopt;
    const int column = axis.column_of(*cursor_ms);
    // A cursor whose time has left the window is not drawn, but the navigation still holds it.
    if (column < 0 || column >= axis.columns)
        return std::nullopt;
    CursorScene cursor;
    cursor.x = axis.x_of_column(column);
    // The strip stored may no longer exist after the traces change. There is at least one strip,
    // so the upper bound is never below 0.
    cursor.strip = std::clamp(navigation.cursor_strip(), 0, int(strips.size()) - 1);
    cursor.lines.append(clock_time_text(*cursor_ms));
    for (const int i : strips[std::size_t(cursor.strip)].traces)
        cursor.lines.append(cursor_line(traces[std::size_t(i)], axis, *cursor_ms));
    return cursor;
}

} // namespace

PlotScene plot_scene(const PlotContent& content, const PlotNavigation& navigation, QSizeF size,
                     double device_pixel_ratio, const PlotTextSizes& texts)
{
    PlotScene scene;
    const std::vector<PlotStrip> strips = lay_out_strips(trace_units(content.traces), size, texts);
    scene.axis = strips_time_axis(strips, navigation.window(), device_pixel_ratio);
    const TimeAxis& axis = scene.axis;
    scene.time_ticks = time_ticks(axis, texts.time_label_widths);
    scene.markers = plot_markers(content.events, axis);

    for (const PlotStrip& strip : strips) {
        std::vector<std::vector<TrendColumn>> reduced;
        // Starts reversed, so that a strip without points leaves lowest above highest, which
        // value_range takes as nothing visible.
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        // A single trace that is not a state makes the whole strip numeric, and so does having no
        // traces.
        bool states = !strip.traces.empty();
        for (const int i : strip.traces) {
            const PlotTrace& trace = content.traces[std::size_t(i)];
            states = states && trace.state;
            // A trace without a series still adds an empty entry, as reduced[k] must belong to
            // strip.traces[k] when the strokes are made below.
            reduced.push_back(trace.series ? reduce_to_columns(*trace.series, axis.from_ms,
                                                               axis.to_ms, axis.columns)
                                           : std::vector<TrendColumn>{});
            for (const TrendColumn& column : reduced.back()) {
                if (column.has_points) {
                    lowest = std::min(lowest, column.min);
                    highest = std::max(highest, column.max);
                }
            }
        }
        const auto [low, high] =
            value_range(content.fixed_ranges.of(strip.unit), lowest, highest, states);
        StripScene& drawn = scene.strips.emplace_back();
        drawn.strip = strip;
        drawn.scale = ValueScale{strip.area, low, high};
        drawn.value_ticks =
            states ? state_ticks(drawn.scale) : value_ticks(drawn.scale, texts.tick_height);
        if (const auto limits = content.limit_lines.find(strip.unit);
            limits != content.limit_lines.end()) {
            for (const PlotLimitLine& line : limits->second) {
                // Limits do not widen the range: with 20 to 30 shown, a limit at 40 gets no line.
                if (line.value >= low && line.value <= high)
                    drawn.limit_lines.push_back({drawn.scale.y_of(line.value), line.severity});
            }
        }
        // Two passes put set points after the other traces, each group in its own order. The index
        // k still finds the matching columns.
        for (const bool set_points : {false, true}) {
            for (std::size_t k = 0; k < strip.traces.size(); ++k) {
                const PlotTrace& trace = content.traces[std::size_t(strip.traces[k])];
                if (trace.set_point == set_points)
                    drawn.traces.push_back(trace_strokes(reduced[k], axis, drawn.scale, trace));
            }
        }
    }
    // A drag to the left gives its ends in reverse, such as 300 and 200; the scene holds them as
    // 200 and 300.
    if (const auto band = navigation.zoom_band())
        scene.zoom_band = std::minmax(band->first, band->second);
    scene.cursor = cursor_scene(content.traces, strips, axis, navigation);
    return scene;
}
