/*
 * Turns the limits that are set into lines with their severities, in the order of limit_kinds.
 */
#include "monitor_view/plot_limits.h"

std::vector<PlotLimitLine> limit_lines(const Limits& limits)
{
    std::vector<PlotLimitLine> lines;
    for (const LimitKind kind : limit_kinds) {
        if (const auto value = limits.limit(kind))
            lines.push_back({*value, limit_severity(kind)});
    }
    return lines;
}
