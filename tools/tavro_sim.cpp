// tavro-sim: plays the controller's end of the RS-232 line on a pseudo-terminal,
// so the console can be tried and tested without the instrument.
//
//   tavro-sim [--mode normal|silent|babble|drip|partial|slow|vanish|bytes|stall]
//             [--gap-ms N]
//             [--device PATH] [--report-delay-ms N] [--no-report] [--quiet] [--verbose]
//             [--line-log FILE]
//
// The first line on stdout is the device to open (e.g. /dev/pts/5).
// Commands end in CR; replies end in CR LF and are ISO 8859-1 bytes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr std::string_view kFirmware = "V11AEe";
constexpr std::size_t kMaxLine = 256;
constexpr char kDegree = '\xB0'; // ISO 8859-1 degree sign, one byte
constexpr auto kBackoff = Ms(100);
constexpr auto kStallPause = Ms(10);

enum class Mode { Normal, Silent, Babble, Drip, Partial, Slow, Vanish, Bytes, Stall };

struct Options {
    Mode mode = Mode::Normal;
    int gap_ms = 300;
    int report_delay_ms = 0;
    bool report = true;
    bool quiet = false;
    bool verbose = false;
    std::string device;
    std::string line_log;
};

volatile sig_atomic_t g_stop = 0;
int g_wake_fd = -1;

void on_signal(int)
{
    const int saved = errno;
    g_stop = 1;
    const char c = 1;
    const ssize_t r = write(g_wake_fd, &c, 1);
    (void)r;
    errno = saved;
}

void usage(std::FILE* to)
{
    std::fputs("usage: tavro-sim [options]\n"
               "Simulates the laser controller on a pseudo-terminal and prints the device\n"
               "path as the first line of standard output.\n"
               "\n"
               "  --mode NAME           normal (default), silent, babble, drip, partial,\n"
               "                        slow, vanish, bytes or stall\n"
               "                        babble: after a command, its reply and then numbered\n"
               "                        data lines forever, as fast as the line goes\n"
               "                        drip: the same, one byte every --gap-ms forever, so\n"
               "                        the device never falls silent\n"
               "                        stall: the line takes no byte from the console, as\n"
               "                        when its output is stopped (pseudo-terminal only)\n"
               "  --gap-ms N            pause between reply bytes in slow and drip modes\n"
               "                        (default 300)\n"
               "  --device PATH         use this existing device instead of a new pty\n"
               "  --report-delay-ms N   write the power-on status report N ms after start\n"
               "  --no-report           write no power-on status report\n"
               "  --quiet               print nothing on stdout but the device path\n"
               "  --verbose             log each received command on stderr\n"
               "  --line-log FILE       append each received command's bytes, its CR\n"
               "                        included, and the line settings then in force\n"
               "                        (e.g. 19200 8N1) to FILE\n"
               "  --help                show this text\n",
               to);
}

std::optional<Mode> parse_mode(std::string_view s)
{
    if (s == "normal")
        return Mode::Normal;
    if (s == "silent")
        return Mode::Silent;
    if (s == "babble")
        return Mode::Babble;
    if (s == "drip")
        return Mode::Drip;
    if (s == "partial")
        return Mode::Partial;
    if (s == "slow")
        return Mode::Slow;
    if (s == "vanish")
        return Mode::Vanish;
    if (s == "bytes")
        return Mode::Bytes;
    if (s == "stall")
        return Mode::Stall;
    return std::nullopt;
}

std::optional<int> parse_ms(std::string_view s)
{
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

// Returns false after printing a message when the command line is unusable.
bool parse_args(int argc, char** argv, Options& opt, bool& help)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string_view value;
        bool has_value = false;
        if (auto eq = a.find('='); a.starts_with("--") && eq != std::string_view::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            has_value = true;
        }
        auto take = [&]() -> std::optional<std::string_view> {
            if (has_value)
                return value;
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--quiet" || a == "-q") {
            opt.quiet = true;
        } else if (a == "--verbose" || a == "-v") {
            opt.verbose = true;
        } else if (a == "--no-report") {
            opt.report = false;
        } else if (a == "--mode") {
            auto v = take();
            auto m = v ? parse_mode(*v) : std::nullopt;
            if (!m) {
                std::fprintf(stderr, "tavro-sim: --mode needs one of normal, silent, babble, "
                                     "drip, partial, slow, vanish, bytes, stall\n");
                return false;
            }
            opt.mode = *m;
        } else if (a == "--gap-ms" || a == "--report-delay-ms") {
            auto v = take();
            auto n = v ? parse_ms(*v) : std::nullopt;
            if (!n) {
                std::fprintf(stderr, "tavro-sim: %.*s needs a number of milliseconds\n",
                             int(a.size()), a.data());
                return false;
            }
            (a == "--gap-ms" ? opt.gap_ms : opt.report_delay_ms) = *n;
        } else if (a == "--device" || a == "--line-log") {
            auto v = take();
            if (!v || v->empty()) {
                std::fprintf(stderr, "tavro-sim: %.*s needs a path\n", int(a.size()), a.data());
                return false;
            }
            (a == "--device" ? opt.device : opt.line_log) = std::string(*v);
        } else {
            std::fprintf(stderr, "tavro-sim: unknown option '%s'\n", argv[i]);
            usage(stderr);
            return false;
        }
    }
    return true;
}

std::string printable(std::string_view s)
{
    std::string r;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            r += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            r += buf;
        }
    }
    return r;
}

// "" counts as 0; otherwise an optional sign, digits and an optional fraction.
std::optional<double> parse_number(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    if (v.empty())
        return 0.0;
    std::size_t i = 0;
    if (v[0] == '+' || v[0] == '-')
        ++i;
    std::size_t digits = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9')
        ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0 || i != v.size() || v.size() > 32)
        return std::nullopt;
    return std::strtod(std::string(v).c_str(), nullptr);
}

std::string fmt(const char* f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

std::string temp_line(const char* label, double celsius)
{
    return std::string(label) + '\t' + fmt("%.1f", celsius) + kDegree + 'C';
}

// The instrument's settings and fixed readings.
struct Settings {
    long ld = 0;
    long cw = 0;
    long cwl = 50;
    long tune = 512;
    long f = 10000;
    double te = 25.0;
    double ts = 35.0;
    double tl = 40.0;
    double tm = 30.0;
};

class Controller {
public:
    std::vector<std::string> status_report() const
    {
        return {"TAVRO controller ready", "firmware " + std::string(kFirmware), state_line()};
    }

    std::vector<std::string> handle(const std::string& cmd)
    {
        if (auto eq = cmd.find('='); eq != std::string::npos)
            return {set(cmd.substr(0, eq), cmd.substr(eq + 1))};
        if (cmd == "save" || cmd == "store") {
            saved_ = s_;
            return {"done"};
        }
        if (cmd == "load") {
            s_ = saved_;
            return {"done"};
        }
        return query(cmd);
    }

private:
    static constexpr long kMaxFreq = 100000;

    std::string state_line() const
    {
        return std::string("state\t") + (s_.ld ? "laser on" : "standby");
    }

    std::vector<std::string> query(const std::string& q) const
    {
        if (q == "version?")
            return {"version\t" + std::string(kFirmware)};
        if (q == "EIGserial?")
            return {"EIGserial\tEIG-2104-0457"};
        if (q == "LHserial?")
            return {"LHserial\tLH-2104-1183"};
        if (q == "state?")
            return {state_line(), std::string("mode\t") + (s_.cw ? "cw" : "pulsed")};
        if (q == "mState?") {
            char buf[32];
            std::snprintf(buf, sizeof buf, "mState\t0x%02lX", 0x10 | s_.ld | (s_.cw << 1));
            return {buf};
        }
        if (q == "help?")
            return {"commands (firmware " + std::string(kFirmware) + "):",
                    "queries: version? EIGserial? LHserial? state? mState? help?",
                    "         ld? te? ts? tl? tm? tune? f? ldtec? ldtemp? lht? cw? cwl?",
                    "settings: ld= te= ts= tl= tm= tune= f= cw= cwl=", "actions: save load store"};
        if (q == "ld?")
            return {"ld\t" + std::to_string(s_.ld)};
        if (q == "cw?")
            return {"cw\t" + std::to_string(s_.cw)};
        if (q == "cwl?")
            return {"cwl\t" + std::to_string(s_.cwl) + "%"};
        if (q == "tune?")
            return {"tune\t" + std::to_string(s_.tune)};
        if (q == "f?")
            return {"f\t" + std::to_string(s_.f) + " Hz"};
        if (q == "te?")
            return {temp_line("te", s_.te)};
        if (q == "ts?")
            return {temp_line("ts", s_.ts)};
        if (q == "tl?")
            return {temp_line("tl", s_.tl)};
        if (q == "tm?")
            return {temp_line("tm", s_.tm)};
        if (q == "ldtemp?")
            return {temp_line("ldtemp", s_.ld ? 26.3 : 24.8)};
        if (q == "ldtec?")
            return {temp_line("ldtec", 22.1)};
        if (q == "lht?")
            return {temp_line("lht", s_.ld ? 33.9 : 31.5)};
        return {"invalid command!"};
    }

    std::string set(const std::string& name, const std::string& text)
    {
        struct Param {
            const char* name;
            bool integer;
            double lo, hi;
        };
        static const Param params[] = {
            {"ld", true, 0, 1},      {"cw", true, 0, 1},       {"cwl", true, 0, 100},
            {"tune", true, 0, 4095}, {"f", true, 0, kMaxFreq}, {"te", false, -20, 150},
            {"ts", false, -20, 150}, {"tl", false, -20, 150},  {"tm", false, -20, 150},
        };
        const Param* p = nullptr;
        for (const auto& c : params)
            if (name == c.name)
                p = &c;
        if (!p)
            return "invalid command!";

        auto v = parse_number(text);
        if (!v)
            return "data format error!";
        double x = *v;
        if (name == "f" && x < 0)
            x = kMaxFreq; // a negative frequency means "as fast as possible"
        if (x < p->lo || x > p->hi || (p->integer && x != std::floor(x)))
            return "data format error!";

        const long n = std::lround(x);
        if (name == "ld")
            s_.ld = n;
        else if (name == "cw")
            s_.cw = n;
        else if (name == "cwl")
            s_.cwl = n;
        else if (name == "tune")
            s_.tune = n;
        else if (name == "f")
            s_.f = n;
        else if (name == "te")
            s_.te = x;
        else if (name == "ts")
            s_.ts = x;
        else if (name == "tl")
            s_.tl = x;
        else if (name == "tm")
            s_.tm = x;
        return "done";
    }

    Settings s_;
    Settings saved_;
};

// The line settings of a terminal in the usual short form, e.g. "19200 8N1 flow=none".
std::string line_settings_text(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return "no line settings";
    static const std::pair<speed_t, const char*> speeds[] = {
        {B1200, "1200"},   {B2400, "2400"},     {B4800, "4800"},
        {B9600, "9600"},   {B19200, "19200"},   {B38400, "38400"},
        {B57600, "57600"}, {B115200, "115200"}, {B230400, "230400"},
    };
    std::string text = "speed?";
    for (const auto& [code, name] : speeds) {
        if (cfgetospeed(&t) == code)
            text = name;
    }
    const tcflag_t size = t.c_cflag & CSIZE;
    text += ' ';
    text += size == CS5 ? '5' : size == CS6 ? '6' : size == CS7 ? '7' : '8';
    text += !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    text += (t.c_cflag & CSTOPB) ? '2' : '1';
    const bool rtscts = t.c_cflag & CRTSCTS;
    const bool xonxoff = t.c_iflag & (IXON | IXOFF);
    text += rtscts && xonxoff ? " flow=rtscts+xonxoff"
            : rtscts          ? " flow=rtscts"
            : xonxoff         ? " flow=xonxoff"
                              : " flow=none";
    return text;
}

void make_raw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return; // not a tty (e.g. a fifo): nothing to set
    cfmakeraw(&t);
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

class Simulator {
public:
    explicit Simulator(Options o)
        : opt_(std::move(o))
    {
    }

    int run()
    {
        if (!open_line())
            return 1;
        if (!opt_.line_log.empty()) {
            line_log_ = std::fopen(opt_.line_log.c_str(), "a");
            if (!line_log_) {
                std::fprintf(stderr, "tavro-sim: cannot open %s: %s\n", opt_.line_log.c_str(),
                             std::strerror(errno));
                return 1;
            }
        }
        std::printf("%s\n", path_.c_str());
        std::fflush(stdout);

        const auto start = Clock::now();
        report_pending_ = opt_.report && opt_.mode != Mode::Silent;
        report_at_ = start + Ms(opt_.report_delay_ms);
        next_paced_ = start;

        while (!g_stop) {
            auto now = Clock::now();
            if (report_pending_ && now >= report_at_) {
                report_pending_ = false;
                queue(ctl_.status_report(), true, false);
            }
            if (vanishing_ && out_.empty() && vanish_ready(now))
                return vanish();
            if (babbling_ && out_.size() < 4096)
                refill_babble();

            std::optional<Clock::time_point> wake;
            auto at = [&](Clock::time_point t) { wake = wake ? std::min(*wake, t) : t; };
            if (report_pending_)
                at(report_at_);

            short events = 0;
            if (now < backoff_until_) {
                at(backoff_until_);
            } else {
                if (!vanishing_)
                    events |= POLLIN;
                if (!out_.empty()) {
                    const bool paced = fast_ == 0 && paced_mode();
                    auto ready = std::max(write_pause_until_, paced ? next_paced_ : now);
                    if (now >= ready)
                        events |= POLLOUT;
                    else
                        at(ready);
                }
            }
            if (vanishing_ && out_.empty())
                at(now + Ms(5));

            pollfd fds[2] = {{wake_r_, POLLIN, 0}, {events ? fd_ : -1, events, 0}};
            int timeout = -1;
            if (wake) {
                auto ms = std::chrono::ceil<Ms>(*wake - now).count();
                timeout = int(std::clamp<long long>(ms, 0, 60000));
            }
            int n = poll(fds, 2, timeout);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                std::perror("tavro-sim: poll");
                return 1;
            }
            if (fds[0].revents)
                drain_wake();
            if (g_stop)
                break;
            now = Clock::now();
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
                read_line(now);
            if ((fds[1].revents & POLLOUT) && now >= backoff_until_)
                write_out(now);
        }
        if (opt_.verbose)
            std::fprintf(stderr, "tavro-sim: stopped by signal\n");
        return 0;
    }

    void set_wake_fd(int r) { wake_r_ = r; }

private:
    // Modes whose reply bytes go one at a time, --gap-ms apart.
    bool paced_mode() const { return opt_.mode == Mode::Slow || opt_.mode == Mode::Drip; }

    bool open_line()
    {
        if (!opt_.device.empty()) {
            fd_ = open(opt_.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0) {
                std::fprintf(stderr, "tavro-sim: cannot open %s: %s\n", opt_.device.c_str(),
                             std::strerror(errno));
                return false;
            }
            make_raw(fd_);
            path_ = opt_.device;
            return true;
        }
        fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
            std::perror("tavro-sim: cannot create a pseudo-terminal");
            return false;
        }
        const char* name = ptsname(fd_);
        if (!name) {
            std::perror("tavro-sim: ptsname");
            return false;
        }
        path_ = name;
        // Holding the slave open keeps the master free of hang-ups while the console reopens the
        // port.
        slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) {
            std::fprintf(stderr, "tavro-sim: cannot open %s: %s\n", name, std::strerror(errno));
            return false;
        }
        make_raw(slave_);
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        // Output stopped on the console's side: its writes wait until the line takes them.
        if (opt_.mode == Mode::Stall && tcflow(slave_, TCOOFF) != 0) {
            std::perror("tavro-sim: cannot stop the line's output");
            return false;
        }
        return true;
    }

    void drain_wake()
    {
        char buf[64];
        while (read(wake_r_, buf, sizeof buf) > 0) {
        }
    }

    // Lines joined with CR LF; in partial mode the last one goes without.
    void queue(const std::vector<std::string>& lines, bool fast, bool cut_last)
    {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += lines[i];
            if (!(cut_last && i + 1 == lines.size()))
                text += "\r\n";
        }
        queue_raw(text, fast);
    }

    void queue_raw(const std::string& text, bool fast)
    {
        // Unpaced bytes only skip the pacing while they sit at the front of the queue.
        if (fast && fast_ == out_.size())
            fast_ += text.size();
        out_ += text;
    }

    void refill_babble()
    {
        char buf[32];
        while (out_.size() < 8192) {
            std::snprintf(buf, sizeof buf, "data %06u\r\n", babble_count_);
            babble_count_ = (babble_count_ + 1) % 1000000;
            out_ += buf;
        }
    }

    void read_line(Clock::time_point now)
    {
        char buf[512];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i)
                    take_byte(buf[i]);
                if (vanishing_)
                    return;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            // EOF or EIO: nobody on the other end; wait instead of spinning on poll.
            backoff_until_ = now + kBackoff;
            return;
        }
    }

    void take_byte(char c)
    {
        if (vanishing_)
            return;
        if (line_log_ && raw_line_.size() < kMaxLine)
            raw_line_ += c;
        if (c == '\r') {
            log_line();
            command(line_);
            line_.clear();
        } else if (c != '\n' && c != '\0' && line_.size() < kMaxLine) {
            line_ += c;
        }
    }

    // The settings are read from the terminal when the CR arrives: those the sender set. A Linux
    // pseudo-terminal always reports 8 data bits and no parity, whatever was asked for.
    void log_line()
    {
        if (!line_log_)
            return;
        const std::string settings = line_settings_text(slave_ >= 0 ? slave_ : fd_);
        std::fprintf(line_log_, "%s \"%s\"\n", settings.c_str(), printable(raw_line_).c_str());
        std::fflush(line_log_);
        raw_line_.clear();
    }

    void command(const std::string& cmd)
    {
        if (opt_.verbose)
            std::fprintf(stderr, "tavro-sim: rx \"%s\"\n", printable(cmd).c_str());
        switch (opt_.mode) {
        case Mode::Silent:
        case Mode::Stall:
            return;
        case Mode::Babble:
        case Mode::Drip:
            if (!babbling_) {
                queue(ctl_.handle(cmd), false, false);
                babbling_ = true;
            }
            return;
        case Mode::Vanish:
            queue_raw("partial da", false);
            vanishing_ = true;
            vanish_since_ = Clock::time_point{};
            return;
        case Mode::Bytes: {
            std::string all(256, '\0');
            for (int i = 0; i < 256; ++i)
                all[std::size_t(i)] = char(i);
            queue_raw(all + "\r\n", false);
            return;
        }
        case Mode::Normal:
        case Mode::Slow:
        case Mode::Partial:
            queue(ctl_.handle(cmd), false, opt_.mode == Mode::Partial);
            return;
        }
    }

    void write_out(Clock::time_point now)
    {
        const bool paced = fast_ == 0 && paced_mode();
        const std::size_t len = paced ? 1 : (fast_ ? fast_ : out_.size());
        const ssize_t n = write(fd_, out_.data(), len);
        if (n > 0) {
            out_.erase(0, std::size_t(n));
            fast_ -= std::min(fast_, std::size_t(n));
            if (paced)
                next_paced_ = now + Ms(opt_.gap_ms);
            return;
        }
        if (n < 0 && errno == EINTR)
            return;
        if (n < 0 && errno == EIO) {
            backoff_until_ = now + kBackoff;
            return;
        }
        // Writable by poll yet nothing taken: pause briefly rather than spin.
        write_pause_until_ = now + kStallPause;
    }

    // The partial reply must reach the reader before the hang-up, which discards unread input.
    bool vanish_ready(Clock::time_point now)
    {
        if (vanish_since_ == Clock::time_point{})
            vanish_since_ = now;
        const auto waited = now - vanish_since_;
        if (slave_ < 0)
            return waited >= Ms(50);
        int pending = 0;
        if (ioctl(slave_, FIONREAD, &pending) != 0)
            return true;
        if (pending > 0)
            vanish_seen_ = true;
        return (pending == 0 && (vanish_seen_ || waited >= Ms(50))) || waited >= Ms(1000);
    }

    int vanish()
    {
        close(fd_);
        if (slave_ >= 0)
            close(slave_);
        if (!opt_.quiet) {
            std::printf("vanished\n");
            std::fflush(stdout);
        }
        return 0;
    }

    Options opt_;
    Controller ctl_;
    std::string path_;
    int fd_ = -1;
    int slave_ = -1;
    int wake_r_ = -1;

    std::string line_;
    std::string raw_line_; // every byte of the line, for the line log
    std::FILE* line_log_ = nullptr;
    std::string out_;
    std::size_t fast_ = 0; // leading bytes of out_ that go without pacing

    bool report_pending_ = false;
    Clock::time_point report_at_;
    Clock::time_point next_paced_;
    Clock::time_point backoff_until_;
    Clock::time_point write_pause_until_;

    bool babbling_ = false;
    unsigned babble_count_ = 0;

    bool vanishing_ = false;
    bool vanish_seen_ = false;
    Clock::time_point vanish_since_;
};

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    bool help = false;
    if (!parse_args(argc, argv, opt, help))
        return 2;
    if (help) {
        usage(stdout);
        return 0;
    }

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("tavro-sim: pipe");
        return 1;
    }
    g_wake_fd = pipe_fds[1];

    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN); // a closed stdout must not kill the simulator

    Simulator sim(std::move(opt));
    sim.set_wake_fd(pipe_fds[0]);
    return sim.run();
}
