#pragma once

// The simulated controller: its commands, settings and replies, its temperatures, and the fault
// modes in which it misbehaves. No input or output here, and no clock: commands come in as text
// with the time they came, replies go out as bytes.

#include <chrono>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Clock = std::chrono::steady_clock;

// Moving temperatures start near the room's at power-on, settle toward the levels the settings
// and the laser's state give them, and carry a little noise; steady ones sit at those levels.
enum class Readings { Moving, Steady };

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
    Stubborn,
    StubbornLaser,
    Drift
};

struct FaultModeInfo {
    FaultMode mode;
    std::string_view name;
    std::string_view help; // for --help, when the name alone does not say it
};

// Every fault mode, in the order --help lists them.
std::span<const FaultModeInfo> fault_modes();

// How far a reading swings either way in drift mode: 4 °C for ldtemp, 6 °C for lht; 0 for the
// others.
double drift_swing(std::string_view name);

// The period of drift mode's swing, unless --drift-period says otherwise.
inline constexpr std::chrono::seconds default_drift_period{60};

// Answers commands as the instrument does, keeping its settings; switched on at `power_on`,
// with the noise of moving readings drawn from a generator seeded with `seed`.
class Controller {
public:
    Controller(Readings readings, Clock::time_point power_on, unsigned seed);

    std::vector<std::string> status_report() const;
    // From now on ldtemp and lht swing across their usual limits and back, one cycle every
    // `period` from power-on: ldtemp by drift_swing("ldtemp") around its level, lht by its own.
    void drift(Clock::duration period) { drift_period_ = period; }
    // Switched off and on again at `now`: every setting back at its power-on value (te 25 °C, the
    // laser off), the temperatures near the room's; what save and store kept stays.
    void power_cycle(Clock::time_point now);
    // The reply to a command that came at `now`; the temperatures have moved until then.
    std::vector<std::string> handle(const std::string& command, Clock::time_point now);

    // A setting as it stands, or a temperature as it was when the last command came, without
    // its noise.
    double current_value(std::string_view name) const;
    bool laser_on() const;
    std::string state_line() const;

private:
    // The temperatures follow the levels of the settings in force until `now`.
    void settle_until(Clock::time_point now);
    std::vector<std::string> query(std::string_view name);
    std::string set(std::string_view name, std::string_view text);

    std::vector<double> settings_; // in the order of the value table
    std::vector<double> saved_;
    Readings readings_;
    std::vector<double> temperatures_; // of the readings, in the order of the value table
    Clock::time_point power_on_;
    Clock::time_point settled_at_;
    Clock::duration drift_period_{}; // zero: no drift
    std::mt19937 noise_;
};

// The controller as the selected fault mode makes it behave on the line.
class SimulatedDevice {
public:
    SimulatedDevice(FaultMode mode, Readings readings, Clock::time_point power_on, unsigned seed,
                    Clock::duration drift_period = default_drift_period)
        : mode_(mode)
        , controller_(readings, power_on, seed)
    {
        if (mode == FaultMode::Drift)
            controller_.drift(drift_period);
    }

    FaultMode mode() const { return mode_; }
    bool writes_status_report() const { return mode_ != FaultMode::Silent; }
    // Modes whose reply bytes go one at a time, --gap-ms apart.
    bool paced() const { return mode_ == FaultMode::Slow || mode_ == FaultMode::Drip; }
    bool babbling() const { return babbling_; }
    // Once vanishing, the device takes no more commands and hangs up when its output is out.
    bool vanishing() const { return vanishing_; }

    // The vanished device is back on the line, answering as a normal controller; the controller
    // itself stayed on, its settings and temperatures kept. A drifting one goes on drifting.
    void come_back();
    // The controller is switched off and on again (SIGUSR1).
    void power_cycle(Clock::time_point now) { controller_.power_cycle(now); }

    std::string status_report() const;
    // The bytes the device sends back for one command, which came without its CR at `now`.
    std::string answer(const std::string& command, Clock::time_point now);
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
