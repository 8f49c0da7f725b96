/*
 * Groups events into markers along the time axis and finds the text for the one under the pointer.
 * plot_markers builds the markers, marker_near picks one, and MarkerHover keeps its tip while the
 * pointer rests. Markers point into the event vector they were made from, so it must outlive them
 * unchanged.
 */
#include "monitor_view/plot_markers.h"

#include "monitor_view/plot_axes.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// How far from a marker's line the pointer still shows its text, in pixels.
constexpr double marker_reach = 4;
// Lines closer than this are one marker: the pointer between them would be within reach of both.
constexpr double marker_merge = 2 * marker_reach;

} // namespace

std::vector<PlotMarker> plot_markers(const std::vector<PlotEvent>& events, const TimeAxis& axis)
{
    std::vector<const PlotEvent*> shown;
    for (const PlotEvent& e : events) {
        if (e.time_ms >= axis.from_ms && e.time_ms < axis.to_ms)
            shown.push_back(&e);
    }
    // Stable, so that events at the same time keep the order they were given in.
    std::stable_sort(shown.begin(), shown.end(), [](const PlotEvent* a, const PlotEvent* b) {
        return a->time_ms < b->time_ms;
    });
    std::vector<PlotMarker> markers;
    for (std::size_t first = 0; first < shown.size();) {
        const double first_x = axis.x_of(shown[first]->time_ms);
        std::size_t end = first + 1;
        // Measured from the group's first line, not the previous one, so a dense run cannot grow
        // into one wide marker. Lines at 10, 16 and 20 give a marker at 13 and another at 20. The
        // middle is thus less than marker_reach from every line in the group.
        while (end < shown.size() && axis.x_of(shown[end]->time_ms) - first_x < marker_merge)
            ++end;
        const double last_x = axis.x_of(shown[end - 1]->time_ms);
        markers.push_back({(first_x + last_x) / 2,
                           {shown.begin() + qsizetype(first), shown.begin() + qsizetype(end)}});
        first = end;
    }
    return markers;
}

const PlotMarker* marker_near(const std::vector<PlotMarker>& markers, double x)
{
    const PlotMarker* nearest = nullptr;
    double nearest_distance = marker_reach;
    for (const PlotMarker& marker : markers) {
        const double distance = std::abs(marker.x - x);
        // The reach itself still counts, and of two markers equally far the later in the list
        // wins.
        if (distance <= nearest_distance) {
            nearest = &marker;
            nearest_distance = distance;
        }
    }
    return nearest;
}

QString marker_tip(const PlotMarker& marker)
{
    QStringList lines;
    for (const PlotEvent* event : marker.events)
        lines.append(clock_time_text(event->time_ms) + QStringLiteral("  ") + event->text);
    return lines.join(u'\n');
}

QString MarkerHover::tip_at(double x, const std::vector<PlotMarker>& markers)
{
    // Each hit stores the pointer's position anew and copies the tip as text, so it stays valid
    // once these markers are gone.
    if (const PlotMarker* marker = marker_near(markers, x))
        hovered_ = Hovered{x, marker_tip(*marker)};
    else if (hovered_ && std::abs(x - hovered_->pointer_x) > marker_reach)
        hovered_.reset();
    return hovered_ ? hovered_->tip : QString();
}
