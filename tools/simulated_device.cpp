// The simulated device on the line: the fault modes in which the controller misbehaves.

#include "controller_model.h"

#include <cstdio>

namespace sim {

namespace {

// The one list of mode names: parse_mode() accepts exactly these, and the help and the error
// message list them in this order. An empty help text leaves the mode out of the explanations.
constexpr FaultModeInfo kFaultModes[] = {
    {FaultMode::Normal, "normal", ""},
    {FaultMode::Silent, "silent", ""},
    {FaultMode::Babble, "babble",
     "after a command, its reply and then numbered data lines forever, as fast as the line goes"},
    {FaultMode::Drip, "drip",
     "the same, one byte every --gap-ms forever, so the device never falls silent"},
    {FaultMode::Partial, "partial", ""},
    {FaultMode::Slow, "slow", ""},
    {FaultMode::Vanish, "vanish", ""},
    {FaultMode::Bytes, "bytes", ""},
    {FaultMode::Stall, "stall",
     "the line takes no byte from the console, as when its output is stopped (pseudo-terminal "
     "only)"},
    {FaultMode::Stubborn, "stubborn", "answers done to a setting but keeps the old value"},
    {FaultMode::StubbornLaser, "stubborn-laser",
     "answers done to ld=0 but ld? reads 1 whatever the laser was set to"},
    {FaultMode::Drift, "drift",
     "a normal controller whose ldtemp swings 4 degrees and lht 6 degrees either way, one "
     "cycle every --drift-period, so that they cross their limits and come back"},
};

// Lines joined with CR LF; a cut reply leaves it out after the last one.
std::string join_lines(const std::vector<std::string>& lines, bool cut_last = false)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (!(cut_last && i + 1 == lines.size()))
            text += "\r\n";
    }
    return text;
}

} // namespace

std::span<const FaultModeInfo> fault_modes()
{
    return kFaultModes;
}

std::string SimulatedDevice::status_report() const
{
    return join_lines(controller_.status_report());
}

void SimulatedDevice::come_back()
{
    // Drift keeps its mode; any other becomes normal, since a device still in vanish mode would
    // vanish again at its next command.
    if (mode_ != FaultMode::Drift)
        mode_ = FaultMode::Normal;
    vanishing_ = false;
}

std::string SimulatedDevice::answer(const std::string& command, Clock::time_point now)
{
    switch (mode_) {
    case FaultMode::Silent:
    case FaultMode::Stall:
        return {};
    case FaultMode::Babble:
    case FaultMode::Drip:
        // Only the first command reaches the controller; later ones get no reply and change no
        // setting.
        if (babbling_)
            return {};
        babbling_ = true;
        return join_lines(controller_.handle(command, now));
    case FaultMode::Vanish:
        // The command is not passed on, so the controller is unchanged when come_back() is called.
        vanishing_ = true;
        return "partial da";
    case FaultMode::Bytes: {
        // Every byte value once, from 0 to 255, then CR LF: 258 bytes whatever the command was.
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[std::size_t(i)] = char(i);
        return all + "\r\n";
    }
    case FaultMode::Stubborn: {
        // The copy covers the whole state, so putting it back undoes the setting and also the
        // temperatures' progress and the noise drawn for this command. Queries have no equals sign
        // and keep their effect.
        const Controller before = controller_;
        const std::string reply = join_lines(controller_.handle(command, now));
        if (command.find('=') != std::string::npos)
            controller_ = before;
        return reply;
    }
    case FaultMode::StubbornLaser:
        if (command == "ld?") {
            // Asked of a copy whose laser was just switched on, so the reply reads 1 while the
            // real controller keeps its own laser state. Other commands, ld=0 among them, take the
            // normal path below.
            Controller stuck = controller_;
            stuck.handle("ld=1", now);
            return join_lines(stuck.handle(command, now));
        }
        break;
    case FaultMode::Normal:
    case FaultMode::Slow:
    case FaultMode::Partial:
    case FaultMode::Drift:
        break;
    }
    return join_lines(controller_.handle(command, now), mode_ == FaultMode::Partial);
}

std::string SimulatedDevice::data_line()
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "data %06u\r\n", data_lines_);
    // Wraps from 999999 to 000000, so each line keeps six digits and the same length.
    data_lines_ = (data_lines_ + 1) % 1000000;
    return buf;
}

} // namespace sim
