#pragma once

#include "alarms/limits.h"
#include "alarms/severity.h"

#include <vector>

// A limit of a reading, drawn as a line across its strip in its severity's colour.
struct PlotLimitLine {
    double value = 0;
    Severity severity = Severity::Warning;
    bool operator==(const PlotLimitLine&) const = default;
};

// The lines of the limits set, from the lowest: alarms in alarm's severity, warnings in warning's.
std::vector<PlotLimitLine> limit_lines(const Limits& limits);
