// The simulated controller: its values, settings, queries and help, and its temperatures.

#include "controller_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace sim {

namespace {

constexpr std::string_view kFirmware = "V11AEe";
constexpr char kDegree = '\xB0'; // ISO 8859-1 degree sign, one byte
constexpr std::string_view kInvalidCommand = "invalid command!";
constexpr std::string_view kDataFormatError = "data format error!";

// "" counts as 0; otherwise an optional sign, digits and an optional fraction.
std::optional<double> parse_number(std::string_view v)
{
    // Only blanks and tabs are trimmed, so "f= " reads as 0 just as "f=" does, while a stray
    // carriage return stays and fails the check below.
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    if (v.empty())
        return 0.0;
    std::size_t i = 0;
    if (v[0] == '+' || v[0] == '-')
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "+" are
    // refused.
    std::size_t digits = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9')
        ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i, ++digits;
    }
    // The scan must reach the end of the text: "1e3" stops at the 'e' and is refused here, though
    // strtod alone would take it.
    if (digits == 0 || i != v.size() || v.size() > 32)
        return std::nullopt;
    // strtod reads up to a terminating null, which a view need not have, hence the copy.
    return std::strtod(std::string(v).c_str(), nullptr);
}

enum class Unit { Count, Percent, Hertz, Celsius };

// A reading's levels are those it settles at with te at its power-on value.
struct Value {
    std::string_view name;
    Unit unit;
    bool settable = false;
    double initial;        // a setting at power-on, or a reading's level in standby
    double lo = 0, hi = 0; // a setting's range
    // a number below zero stands for hi
    bool negative_is_max = false;
    double laser_on = 0;        // a reading's level with the laser on
    bool follows_te = false;    // a reading whose levels move with te
    double time_constant_s = 0; // of a reading's settling
};

constexpr Value setting(std::string_view name, Unit unit, double initial, double lo, double hi,
                        bool negative_is_max = false)
{
    // Designated initialisers must follow the order of Value's members, so reordering those means
    // reordering these.
    return {.name = name,
            .unit = unit,
            .settable = true,
            .initial = initial,
            .lo = lo,
            .hi = hi,
            .negative_is_max = negative_is_max};
}

constexpr Value reading(std::string_view name, double standby, double laser_on, bool follows_te,
                        double time_constant_s)
{
    // settable stays false, so set() turns a reading away before it looks at the range, which is
    // left at 0 to 0.
    return {.name = name,
            .unit = Unit::Celsius,
            .initial = standby,
            .laser_on = laser_on,
            .follows_te = follows_te,
            .time_constant_s = time_constant_s};
}

constexpr bool kNegativeIsMax = true; // "as fast as possible"
constexpr bool kFollowsTe = true;     // held by the thermoelectric cooler at te

// Where moving temperatures start at power-on.
constexpr double kRoomTemperature = 21.0;
// The standard deviation of a moving reading's noise; it is cut at three times this.
constexpr double kNoise = 0.03;

// Every value the controller reports, in the order help? lists them.
// clang-format off
constexpr Value kValues[] = {
    //       name      unit           power-on  range
    setting("ld",     Unit::Count,    0,        0,   1),
    setting("te",     Unit::Celsius,  25.0,     -20, 150),
    setting("ts",     Unit::Celsius,  35.0,     -20, 150),
    setting("tl",     Unit::Celsius,  40.0,     -20, 150),
    setting("tm",     Unit::Celsius,  30.0,     -20, 150),
    setting("tune",   Unit::Count,    512,      0,   4095),
    setting("f",      Unit::Hertz,    10000,    0,   100000, kNegativeIsMax),
    //       name      standby        laser on  follows te  time constant (s)
    reading("ldtec",  22.1,           22.1,     kFollowsTe, 30),
    reading("ldtemp", 24.8,           26.3,     kFollowsTe, 20),
    reading("lht",    31.5,           33.9,     false,      90),
    setting("cw",     Unit::Count,    0,        0,   1),
    setting("cwl",    Unit::Percent,  50,       0,   100),
};
// clang-format on

const Value* find_value(std::string_view name)
{
    // The pointer returned is to the table's own entry, which index_of() depends on.
    for (const auto& value : kValues)
        if (value.name == name)
            return &value;
    return nullptr;
}

std::size_t index_of(const Value& value)
{
    // Works only for a reference into kValues, not for a copy of an entry. "tl" gives 3, its slot
    // in both settings_ and temperatures_.
    return std::size_t(&value - kValues);
}

// Where a reading settles with the settings as they stand.
double level(const Controller& controller, const Value& reading)
{
    // With te at 27, ldtemp settles at 26.8 in standby and 28.3 with the laser on; lht stays put.
    // Asking for "te" here cannot recurse, as current_value() comes back to level() for readings
    // only.
    const double te_shift =
        reading.follows_te ? controller.current_value("te") - find_value("te")->initial : 0;
    return (controller.laser_on() ? reading.laser_on : reading.initial) + te_shift;
}

std::string value_line(const Value& value, double x)
{
    std::string line = std::string(value.name) + '\t';
    // Temperatures get one decimal and the single-byte degree sign, so the line is not valid
    // UTF-8.
    if (value.unit == Unit::Celsius) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", x);
        return line + buf + kDegree + 'C';
    }
    // The other units hold whole numbers only, which set() sees to, so rounding loses nothing: "f"
    // gives 10000 Hz and "cwl" gives 50%.
    line += std::to_string(std::lround(x));
    if (value.unit == Unit::Percent)
        line += '%';
    else if (value.unit == Unit::Hertz)
        line += " Hz";
    return line;
}

using Reply = std::vector<std::string>;

// Declared ahead because kQueries points to it and its body in turn lists kQueries.
Reply help_reply(const Controller&);

// The queries that are not of a value.
struct Query {
    std::string_view name;
    // A plain function pointer, so the lambdas in the table cannot capture; what they report comes
    // from the controller passed in.
    Reply (*reply)(const Controller&);
};

const Query kQueries[] = {
    {"version", [](const Controller&) -> Reply { return {"version\t" + std::string(kFirmware)}; }},
    {"EIGserial", [](const Controller&) -> Reply { return {"EIGserial\tEIG-2104-0457"}; }},
    {"LHserial", [](const Controller&) -> Reply { return {"LHserial\tLH-2104-1183"}; }},
    {"state",
     [](const Controller& c) -> Reply {
         return {c.state_line(),
                 std::string("mode\t") + (c.current_value("cw") != 0 ? "cw" : "pulsed")};
     }},
    {"mState",
     [](const Controller& c) -> Reply {
         char buf[32];
         // Bit 4 is always set, bit 0 is ld and bit 1 is cw: laser on in cw mode gives 0x13,
         // standby and pulsed 0x10. The range 0 to 1 of both settings keeps the bits apart.
         std::snprintf(buf, sizeof buf, "mState\t0x%02lX",
                       0x10 | std::lround(c.current_value("ld")) |
                           (std::lround(c.current_value("cw")) << 1));
         return {buf};
     }},
    {"help", help_reply},
};

struct Action {
    std::string_view name;
    bool keep; // keeps a copy of the settings, or else brings the copy back
};

// "save" and "store" write the same single copy, so the later of them is what "load" brings back.
constexpr Action kActions[] = {{"save", true}, {"load", false}, {"store", true}};

bool settable(const Value& value)
{
    return value.settable;
}

// The names of a table's entries, each followed by `after`, as help? lists them.
template <typename Entry, std::size_t N>
std::string names(const Entry (&entries)[N], std::string_view after,
                  bool (*wanted)(const Entry&) = nullptr)
{
    std::string text;
    for (const auto& entry : entries) {
        // Without a filter every entry is listed.
        if (wanted && !wanted(entry))
            continue;
        if (!text.empty())
            text += ' ';
        text += entry.name;
        text += after;
    }
    return text;
}

Reply help_reply(const Controller&)
{
    // Its length also indents the line of values, so that they line up under the queries.
    const std::string_view queries = "queries: ";
    return {"commands (firmware " + std::string(kFirmware) + "):",
            std::string(queries) + names(kQueries, "?"),
            std::string(queries.size(), ' ') + names(kValues, "?"),
            "settings: " + names(kValues, "=", settable), "actions: " + names(kActions, "")};
}

} // namespace

// The amplitude in degrees of the sine that current_value() adds: 4.0 carries ldtemp up to 4
// degrees either way. Names not listed here do not drift.
double drift_swing(std::string_view name)
{
    if (name == "ldtemp")
        return 4.0;
    if (name == "lht")
        return 6.0;
    return 0;
}

Controller::Controller(Readings readings, Clock::time_point power_on, unsigned seed)
    : readings_(readings)
    , temperatures_(std::size(kValues), kRoomTemperature)
    , power_on_(power_on)
    , settled_at_(power_on)
    , noise_(seed)
{
    // One slot for each entry of kValues, readings included, so that index_of() serves for
    // settings_ as well as temperatures_.
    for (const auto& value : kValues)
        settings_.push_back(value.initial);
    // A "load" before anything was saved thus brings back the power-on values.
    saved_ = settings_;
}

void Controller::power_cycle(Clock::time_point now)
{
    // saved_ is left alone, so a copy kept before the power cycle can still be loaded after it.
    for (std::size_t i = 0; i < std::size(kValues); ++i)
        settings_[i] = kValues[i].initial;
    std::fill(temperatures_.begin(), temperatures_.end(), kRoomTemperature);
    // Restarts the drift's sine at zero; moving settled_at_ along keeps the time before the cycle
    // from counting as settling.
    power_on_ = now;
    settled_at_ = now;
}

std::vector<std::string> Controller::status_report() const
{
    return {"TAVRO controller ready", "firmware " + std::string(kFirmware), state_line()};
}

std::vector<std::string> Controller::handle(const std::string& command, Clock::time_point now)
{
    // Must come before the command takes effect: the time gone by belongs to the old settings.
    // Otherwise "ld=1" after 100 s of standby would warm the readings as if the laser had been on
    // throughout.
    settle_until(now);
    // Any '=' makes it an assignment, split at the first one: "ld=1?" is a data format error and
    // "save=1" an invalid command.
    if (auto eq = command.find('='); eq != std::string::npos)
        return {
            set(std::string_view(command).substr(0, eq), std::string_view(command).substr(eq + 1))};
    for (const auto& action : kActions) {
        if (command == action.name) {
            if (action.keep)
                saved_ = settings_;
            else
                settings_ = saved_;
            return {"done"};
        }
    }
    if (command.ends_with('?'))
        return query(std::string_view(command).substr(0, command.size() - 1));
    return {std::string(kInvalidCommand)};
}

double Controller::current_value(std::string_view name) const
{
    // The name must be one in kValues, as the result is not checked for null; query() looks it up
    // first.
    const Value& v = *find_value(name);
    if (v.settable)
        return settings_[index_of(v)];
    double drift = 0;
    // A period of zero turns the drift off and would otherwise be divided by. With 60 s, ldtemp is
    // 4.0 up 15 s after power-on and 4.0 down at 45 s. The time used is settled_at_, so the value
    // stands still between calls of settle_until().
    if (drift_period_ > Clock::duration::zero()) {
        constexpr double two_pi = 6.283185307179586;
        drift = drift_swing(name) *
                std::sin(two_pi * std::chrono::duration<double>(settled_at_ - power_on_) /
                         std::chrono::duration<double>(drift_period_));
    }
    if (readings_ == Readings::Moving)
        return temperatures_[index_of(v)] + drift;
    return level(*this, v) + drift;
}

bool Controller::laser_on() const
{
    return current_value("ld") != 0;
}

std::string Controller::state_line() const
{
    return std::string("state\t") + (laser_on() ? "laser on" : "standby");
}

void Controller::settle_until(Clock::time_point now)
{
    // A time at or before the last one changes nothing, so temperatures never run backwards.
    if (now <= settled_at_)
        return;
    if (readings_ == Readings::Steady) {
        settled_at_ = now; // the drift goes by it
        return;
    }
    const double elapsed_s = std::chrono::duration<double>(now - settled_at_).count();
    for (const auto& v : kValues) {
        if (v.settable)
            continue;
        // Depends on settings alone, not on other readings, so the order of the loop does not
        // matter.
        const double target = level(*this, v);
        // The drift is added where the value is read, not settled toward.
        double& t = temperatures_[index_of(v)];
        // The exact exponential approach, so two steps of 10 s end where one of 20 s does. ldtemp
        // starting at 21.0 toward 24.8 is at about 23.4 after 20 s, its time constant.
        t = target + (t - target) * std::exp(-elapsed_s / v.time_constant_s);
    }
    settled_at_ = now;
}

std::vector<std::string> Controller::query(std::string_view name)
{
    for (const auto& query : kQueries)
        if (query.name == name)
            return query.reply(*this);
    const Value* v = find_value(name);
    if (!v)
        return {std::string(kInvalidCommand)};
    // The noise goes into the reply only, at most 0.09 either way, and is not fed back into
    // temperatures_. Each draw advances noise_, so replies depend on the seed and on the queries
    // made before.
    double x = current_value(name);
    if (!v->settable && readings_ == Readings::Moving)
        x += std::clamp(std::normal_distribution<double>(0, kNoise)(noise_), -3 * kNoise,
                        3 * kNoise);
    return {value_line(*v, x)};
}

std::string Controller::set(std::string_view name, std::string_view text)
{
    const Value* v = find_value(name);
    // A reading is refused in the same words as an unknown name, though it can be queried.
    if (!v || !v->settable)
        return std::string(kInvalidCommand);
    auto number = parse_number(text);
    if (!number)
        return std::string(kDataFormatError);
    double x = *number;
    // Comes before the range check, which would refuse a negative number: "f=-1" sets 100000.
    if (v->negative_is_max && x < 0)
        x = v->hi;
    const bool integer = v->unit != Unit::Celsius;
    // A number out of range is refused rather than cut to fit, and the old setting stays.
    // "te=25.5" is taken, "ld=0.5" is not.
    if (x < v->lo || x > v->hi || (integer && x != std::floor(x)))
        return std::string(kDataFormatError);
    // Whole numbers are kept as such: "-0" is 0.
    settings_[index_of(*v)] = integer ? double(std::lround(x)) : x;
    return "done";
}

} // namespace sim
