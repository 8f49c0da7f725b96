#pragma once

// The simulated controller: its commands, settings and replies, and the fault modes in which
// it misbehaves. No input or output here: commands come in as text, replies go out as bytes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class FaultMode {
    Normal,
    Silent,
    Babble,
    Drip,
    Partial,
    Slow,
    Vanish,
    Bytes,
    Stall,
    Stubborn
};

struct FaultModeInfo {
    FaultMode mode;
    std::string_view name;
    std::string_view help; // for --help, when the name alone does not say it
};

// Every fault mode, in the order --help lists them.
std::span<const FaultModeInfo> fault_modes();

// Answers commands as the instrument does, keeping its settings.
class Controller {
public:
    Controller();

    std::vector<std::string> status_report() const;
    std::vector<std::string> handle(const std::string& command);

    // A setting as it stands, or a reading as it is with the laser on or off.
    double value(std::string_view name) const;
    bool laser_on() const;
    std::string state_line() const;

private:
    std::vector<std::string> query(std::string_view name) const;
    std::string set(std::string_view name, std::string_view text);

    std::vector<double> settings_; // in the order of the value table
    std::vector<double> saved_;
};

// The controller as the selected fault mode makes it behave on the line.
class SimulatedDevice {
public:
    explicit SimulatedDevice(FaultMode mode)
        : mode_(mode)
    {
    }

    FaultMode mode() const { return mode_; }
    bool writes_status_report() const { return mode_ != FaultMode::Silent; }
    // Modes whose reply bytes go one at a time, --gap-ms apart.
    bool paced() const { return mode_ == FaultMode::Slow || mode_ == FaultMode::Drip; }
    bool babbling() const { return babbling_; }
    // Once vanishing, the device takes no more commands and hangs up when its output is out.
    bool vanishing() const { return vanishing_; }

    std::string status_report() const;
    // The bytes the device sends back for one command, which came without its CR.
    std::string answer(const std::string& command);
    // The next of the numbered lines a babbling device writes without end.
    std::string data_line();

private:
    FaultMode mode_;
    Controller controller_;
    bool babbling_ = false;
    unsigned data_lines_ = 0;
    bool vanishing_ = false;
};

} // namespace sim
