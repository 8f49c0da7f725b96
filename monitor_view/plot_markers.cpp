#include "monitor_view/plot_markers.h"

#include "monitor_view/plot_axes.h"

#include <cmath>

namespace {

// How far from an event's line the pointer still shows its text, in pixels.
constexpr double event_reach = 4;

bool shown(const PlotEvent& event, const TimeAxis& axis)
{
    return event.time_ms >= axis.from_ms && event.time_ms < axis.to_ms;
}

} // namespace

std::vector<double> marker_positions(const std::vector<PlotEvent>& events, const TimeAxis& axis)
{
    std::vector<double> positions;
    for (const PlotEvent& e : events) {
        if (shown(e, axis))
            positions.push_back(axis.x_of(e.time_ms));
    }
    return positions;
}

const PlotEvent* event_near(const std::vector<PlotEvent>& events, const TimeAxis& axis, double x)
{
    const PlotEvent* nearest = nullptr;
    double nearest_distance = event_reach;
    for (const PlotEvent& e : events) {
        if (!shown(e, axis))
            continue;
        const double distance = std::abs(axis.x_of(e.time_ms) - x);
        if (distance <= nearest_distance) {
            nearest = &e;
            nearest_distance = distance;
        }
    }
    return nearest;
}

QString event_tip(const PlotEvent& event)
{
    return clock_time_text(event.time_ms) + QStringLiteral("  ") + event.text;
}
