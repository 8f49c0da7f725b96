/*
 * Turns the command line into an Options value and prints the help, both from one table of
 * options. Each table entry holds a pointer to the Options member it fills, and that member's type
 * decides whether a value is taken and how it is parsed. parse_options() looks up each argument,
 * stores its value and, once all are read, checks that the options agree with each other.
 * print_usage() walks the same table and wraps each text into a column, so an entry added there is
 * both parsed and documented.
 */
#include "sim_options.h"

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace sim {

namespace {

// Where an option puts what it is given; the field's type says what it takes.
using Field =
    std::variant<bool Options::*, FaultMode Options::*, int Options::*,
                 std::optional<std::chrono::milliseconds> Options::*, std::string Options::*>;

// One row of the table. An empty short_name means there is no short form, and an empty value_name
// marks a flag, shown in the help without a value.
struct Option {
    std::string_view name;
    std::string_view short_name;
    std::string_view value_name; // as --help shows the value
    Field field;
    std::string help;
};

// Option texts start at column 24 and lines end by column 76, which leaves 52 characters for each
// piece of text.
constexpr std::size_t kHelpIndent = 24;
constexpr std::size_t kHelpWidth = 76;

// "normal (default), silent, ... bytes or stall", then what the less obvious ones do.
std::string mode_help()
{
    const auto modes = fault_modes();
    std::string text;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (i > 0)
            text += i + 1 == modes.size() ? " or " : ", ";
        text += modes[i].name;
        // Compared with a fresh Options, so the mark follows the default set in the struct.
        if (modes[i].mode == Options{}.mode)
            text += " (default)";
    }
    for (const auto& mode : modes) {
        if (!mode.help.empty())
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
            (((text += '\n') += mode.name) += ": ") += mode.help;
    }
    return text;
}

std::span<const Option> option_table()
{
    // Built once, on the first call, and kept until the program ends, so the pointers
    // find_option() returns stay valid.
    static const Option options[] = {
        {"--mode", "", "NAME", &Options::mode, mode_help()},
        {"--gap-ms", "", "N", &Options::gap_ms,
         "pause between reply bytes in slow and drip modes\n(default " +
             std::to_string(Options{}.gap_ms) + ")"},
        {"--steady", "", "", &Options::steady,
         "temperatures fixed at the levels they settle at, without noise; by default they start "
         "near the room's and settle over tens of seconds, with noise"},
        {"--device", "", "PATH", &Options::device, "use this existing device instead of a new pty"},
        {"--link", "", "PATH", &Options::link,
         "make PATH a symbolic link to the device and print it as the device; it keeps its name "
         "when the device comes back"},
        {"--return-after", "", "SECONDS", &Options::return_after,
         "in vanish mode, be gone for SECONDS (the --link removed), then answer again as a "
         "normal controller under the same name; after a power cycle, be gone this long "
         "(default 1)"},
        {"--drift-period", "", "SECONDS", &Options::drift_period,
         "in drift mode, one swing of the temperatures every SECONDS (default " +
             std::to_string(default_drift_period.count()) + ")"},
        {"--report-delay-ms", "", "N", &Options::report_delay_ms,
         "write the power-on status report N ms after start"},
        {"--no-report", "", "", &Options::no_report, "write no power-on status report"},
        {"--quiet", "-q", "", &Options::quiet, "print nothing on stdout but the device path"},
        {"--verbose", "-v", "", &Options::verbose, "log each received command on stderr"},
        {"--line-log", "", "FILE", &Options::line_log,
         "append each received command's bytes, its CR\n"
         "included, and the line settings then in force\n"
         "(e.g. 19200 8N1) to FILE"},
        {"--help", "-h", "", &Options::help, "show this text"},
    };
    return options;
}

// Help text broken at spaces to fit the column; the breaks written in it stay.
std::vector<std::string> help_lines(std::string_view text)
{
    const std::size_t width = kHelpWidth - kHelpIndent;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        // For the last paragraph end is npos, and the huge length that results is clamped by
        // substr to what is left of the text.
        std::string_view paragraph = text.substr(start, end - start);
        while (paragraph.size() > width) {
            // The search starts at index 52 itself, so a line of exactly 52 characters followed by
            // a space still fits. A word too long for the column has no space to cut at, and the
            // rest of the paragraph is then left on one line.
            auto cut = paragraph.rfind(' ', width);
            if (cut == std::string_view::npos || cut == 0)
                break;
            lines.emplace_back(paragraph.substr(0, cut));
            // The space at the cut is dropped too, so the next line does not begin with it.
            paragraph.remove_prefix(cut + 1);
        }
        lines.emplace_back(paragraph);
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

std::optional<FaultMode> parse_mode(std::string_view s)
{
    for (const auto& mode : fault_modes())
        if (mode.name == s)
            return mode.mode;
    return std::nullopt;
}

// Digits only: a sign, a space or a decimal point makes the whole text invalid. parse_seconds()
// uses it for both of its halves.
std::optional<int> parse_ms(std::string_view s)
{
    // At most seven digits keeps the result at 9999999 or below, so the sum in the loop cannot
    // overflow an int.
    if (s.empty() || s.size() > 7)
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Seconds with at most three decimals, e.g. "0.5".
std::optional<std::chrono::milliseconds> parse_seconds(std::string_view s)
{
    const auto point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    // Digits are needed on both sides of a point, so ".5" and "1." are refused while "1" and "1.0"
    // are taken.
    if (whole.empty() || fraction.size() > 3 ||
        (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    const auto seconds = parse_ms(whole);
    // Padding the fraction with zeros to three digits makes it a count of milliseconds: "1.25"
    // gives "250" and so 1250 ms in all, and a missing fraction gives "000". The length check
    // above keeps 3 - size from wrapping round.
    auto thousandths = parse_ms(std::string(fraction) + std::string(3 - fraction.size(), '0'));
    if (!seconds || !thousandths)
        return std::nullopt;
    return std::chrono::seconds(*seconds) + std::chrono::milliseconds(*thousandths);
}

// What the options mean together; prints why not.
bool consistent(const Options& options)
{
    if (options.drift_period && (options.mode != FaultMode::Drift ||
                                 *options.drift_period == std::chrono::milliseconds(0))) {
        std::fprintf(stderr, "tavro-sim: --drift-period needs --mode drift and more than 0 s\n");
        return false;
    }
    // Not tied to vanish mode, because the same time also says how long the line is gone after a
    // power cycle.
    if (!options.return_after)
        return true;
    if (options.link.empty() && options.device.empty()) {
        std::fprintf(stderr, "tavro-sim: --return-after needs --link PATH: a new pseudo-terminal "
                             "may get another number\n");
        return false;
    }
    return true;
}

const Option* find_option(std::string_view arg)
{
    // Without the check for an empty short name, an empty argument would match the first option
    // that has none.
    for (const auto& option : option_table())
        if (arg == option.name || (!option.short_name.empty() && arg == option.short_name))
            return &option;
    return nullptr;
}

} // namespace

void print_usage(std::FILE* to)
{
    std::string text = "usage: tavro-sim [options]\n"
                       "Simulates the laser controller on a pseudo-terminal and prints the device\n"
                       "path as the first line of standard output.\n"
                       "\n";
    for (const auto& option : option_table()) {
        std::string head = "  ";
        head += option.name;
        if (!option.value_name.empty())
            (head += ' ') += option.value_name;
        // A head that fills the column has its text start on the next line.
        if (head.size() >= kHelpIndent) {
            text += head + "\n";
            head.clear();
        }
        head.resize(kHelpIndent, ' ');
        for (const auto& line : help_lines(option.help)) {
            text += head + line + "\n";
            // Only the first line of the text carries the option's name; the following ones are
            // indented by spaces.
            head.assign(kHelpIndent, ' ');
        }
    }
    text += "\n"
            "SIGUSR1 switches the controller off and on again: the line goes for --return-after,\n"
            "then the controller answers with its power-on settings (te 25.0 C, the laser off)\n"
            "and writes its status report. It needs --link, whose name the new line keeps.\n";
    std::fputs(text.c_str(), to);
}

// Works from left to right, so a repeated option overrides the earlier one, and what was stored
// before an error stays in options. --help only sets its flag: parsing goes on, and a later
// mistake still makes the call fail.
bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string_view value;
        bool has_value = false;
        // Split at the first equals sign, so a value may contain others. Short options are not
        // split: "-q=1" is looked up whole and is unknown.
        if (auto eq = a.find('='); a.starts_with("--") && eq != std::string_view::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            has_value = true;
        }
        const Option* option = find_option(a);
        if (!option) {
            std::fprintf(stderr, "tavro-sim: unknown option '%s'\n", argv[i]);
            print_usage(stderr);
            return false;
        }
        // Gives the value after the equals sign or else consumes the next argument, even one that
        // starts with a dash. As it advances i, a branch may call it only once, and the flag
        // branch must not call it at all.
        auto take = [&]() -> std::optional<std::string_view> {
            if (has_value)
                return value;
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string_view(argv[++i]);
        };
        const auto name = option->name;
        // The lambda is compiled once for each member type in Field; the if constexpr chain keeps
        // only the branch that can assign to that type.
        const bool ok = std::visit(
            [&](auto field) {
                using T = std::remove_cvref_t<decltype(options.*field)>;
                if constexpr (std::is_same_v<T, bool>) {
                    options.*field = true; // a value after an equals sign is ignored
                } else if constexpr (std::is_same_v<T, FaultMode>) {
                    auto v = take();
                    auto m = v ? parse_mode(*v) : std::nullopt;
                    if (!m) {
                        std::string all;
                        for (const auto& mode : fault_modes())
                            all += (all.empty() ? "" : ", ") + std::string(mode.name);
                        std::fprintf(stderr, "tavro-sim: %.*s needs one of %s\n", int(name.size()),
                                     name.data(), all.c_str());
                        return false;
                    }
                    options.*field = *m;
                } else if constexpr (std::is_same_v<T, int>) {
                    auto v = take();
                    auto n = v ? parse_ms(*v) : std::nullopt;
                    if (!n) {
                        std::fprintf(stderr, "tavro-sim: %.*s needs a number of milliseconds\n",
                                     int(name.size()), name.data());
                        return false;
                    }
                    options.*field = *n;
                } else if constexpr (std::is_same_v<T, std::optional<std::chrono::milliseconds>>) {
                    auto v = take();
                    auto s = v ? parse_seconds(*v) : std::nullopt;
                    if (!s) {
                        std::fprintf(stderr, "tavro-sim: %.*s needs a number of seconds\n",
                                     int(name.size()), name.data());
                        return false;
                    }
                    // Stored as an optional, so that consistent() can tell an option not given
                    // from one given as 0.
                    options.*field = s;
                } else {
                    auto v = take();
                    // An empty path is refused because an empty string in Options stands for an
                    // option not given, as consistent() reads it.
                    if (!v || v->empty()) {
                        std::fprintf(stderr, "tavro-sim: %.*s needs a path\n", int(name.size()),
                                     name.data());
                        return false;
                    }
                    options.*field = std::string(*v);
                }
                return true;
            },
            option->field);
        if (!ok)
            return false;
    }
    // Checked only after the last argument, so --drift-period may come before the --mode drift it
    // needs.
    return consistent(options);
}

} // namespace sim
