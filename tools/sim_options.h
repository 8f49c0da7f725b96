#pragma once

// The simulator's command line.

#include "controller_model.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace sim {

struct Options {
    FaultMode mode = FaultMode::Normal;
    int gap_ms = 300;
    int report_delay_ms = 0;
    bool no_report = false;
    bool quiet = false;
    bool verbose = false;
    bool help = false;
    bool steady = false;
    std::string device;
    std::string link;
    std::optional<std::chrono::milliseconds> return_after;
    std::optional<std::chrono::milliseconds> drift_period;
    std::string line_log;
};

// Returns false after printing a message when the command line is unusable.
bool parse_options(int argc, char** argv, Options& options);

void print_usage(std::FILE* to);

} // namespace sim
