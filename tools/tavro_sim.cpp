// tavro-sim: plays the controller's end of the RS-232 line on a pseudo-terminal,
// so the console can be tried and tested without the instrument.
//
// The first line on stdout is the device to open (e.g. /dev/pts/5); tavro-sim --help lists the
// options. Commands end in CR; replies end in CR LF and are ISO 8859-1 bytes.
//
// This file holds the poll loop: it reads commands off the line, hands them to the simulated
// device (controller_model.h) with the time they came, and writes its replies at the pace the
// fault mode asks for.

#include "controller_model.h"
#include "port_link.h"
#include "pseudo_terminal.h"
#include "sim_options.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace sim {

namespace {

using Ms = std::chrono::milliseconds;

constexpr std::size_t kMaxLine = 256;
constexpr auto kBackoff = Ms(100);
constexpr auto kStallPause = Ms(10);

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_power_cycle = 0;
int g_wake_fd = -1;

void wake()
{
    const char c = 1;
    const ssize_t r = write(g_wake_fd, &c, 1);
    (void)r;
}

void on_signal(int)
{
    const int saved = errno;
    g_stop = 1;
    wake();
    errno = saved;
}

// SIGUSR1: the controller is switched off and on again.
void on_power_cycle(int)
{
    const int saved = errno;
    g_power_cycle = 1;
    wake();
    errno = saved;
}

// How long a power-cycled controller is gone, unless --return-after says otherwise.
constexpr auto kPowerCycleGone = Ms(1000);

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

class Simulator {
public:
    Simulator(Options o, int wake_fd)
        : opt_(std::move(o))
        , device_(opt_.mode, opt_.steady ? Readings::Steady : Readings::Moving, Clock::now(),
                  std::random_device{}(), opt_.drift_period.value_or(default_drift_period))
        , wake_r_(wake_fd)
    {
        if (!opt_.link.empty())
            link_.emplace(opt_.link);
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
        std::printf("%s\n", (link_ ? link_->path() : line_.path()).c_str());
        std::fflush(stdout);

        const auto start = Clock::now();
        report_pending_ = !opt_.no_report && device_.writes_status_report();
        report_at_ = start + Ms(opt_.report_delay_ms);
        next_paced_ = start;

        while (!g_stop) {
            auto now = Clock::now();
            if (report_pending_ && now >= report_at_) {
                report_pending_ = false;
                queue(device_.status_report(), true);
            }
            if (!gone() && device_.vanishing() && out_.empty() && vanish_ready(now)) {
                hang_up();
                if (!opt_.return_after)
                    return 0;
                back_at_ = now + *opt_.return_after;
            }
            if (g_power_cycle) {
                g_power_cycle = 0;
                power_cycle(now);
            }
            if (gone() && now >= *back_at_ && !come_back())
                return 1;
            if (device_.babbling() && out_.size() < 4096) {
                while (out_.size() < 8192)
                    out_ += device_.data_line();
            }

            std::optional<Clock::time_point> wake;
            auto at = [&](Clock::time_point t) { wake = wake ? std::min(*wake, t) : t; };
            if (report_pending_)
                at(report_at_);

            short events = 0;
            if (gone()) {
                at(*back_at_);
            } else if (now < backoff_until_) {
                at(backoff_until_);
            } else {
                if (!device_.vanishing())
                    events |= POLLIN;
                if (!out_.empty()) {
                    const bool paced = fast_ == 0 && device_.paced();
                    auto ready = std::max(write_pause_until_, paced ? next_paced_ : now);
                    if (now >= ready)
                        events |= POLLOUT;
                    else
                        at(ready);
                }
            }
            if (!gone() && device_.vanishing() && out_.empty())
                at(now + Ms(5));

            pollfd fds[2] = {{wake_r_, POLLIN, 0}, {events ? line_.fd() : -1, events, 0}};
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

private:
    void drain_wake()
    {
        char buf[64];
        while (read(wake_r_, buf, sizeof buf) > 0) {
        }
    }

    void queue(const std::string& text, bool fast)
    {
        // Unpaced bytes only skip the pacing while they sit at the front of the queue.
        if (fast && fast_ == out_.size())
            fast_ += text.size();
        out_ += text;
    }

    void read_line(Clock::time_point now)
    {
        char buf[512];
        for (;;) {
            const ssize_t n = read(line_.fd(), buf, sizeof buf);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i)
                    take_byte(buf[i]);
                if (device_.vanishing())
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
        if (device_.vanishing())
            return;
        if (line_log_ && raw_command_.size() < kMaxLine)
            raw_command_ += c;
        if (c == '\r') {
            log_line();
            command(command_);
            command_.clear();
        } else if (c != '\n' && c != '\0' && command_.size() < kMaxLine) {
            command_ += c;
        }
    }

    // The settings are read from the terminal when the CR arrives: those the sender set.
    void log_line()
    {
        if (!line_log_)
            return;
        const std::string settings = line_.line_settings();
        std::fprintf(line_log_, "%s \"%s\"\n", settings.c_str(), printable(raw_command_).c_str());
        std::fflush(line_log_);
        raw_command_.clear();
    }

    void command(const std::string& cmd)
    {
        if (opt_.verbose)
            std::fprintf(stderr, "tavro-sim: rx \"%s\"\n", printable(cmd).c_str());
        queue(device_.answer(cmd, Clock::now()), false);
    }

    void write_out(Clock::time_point now)
    {
        const bool paced = fast_ == 0 && device_.paced();
        const std::size_t len = paced ? 1 : (fast_ ? fast_ : out_.size());
        const ssize_t n = write(line_.fd(), out_.data(), len);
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
        if (!line_.holds_console_side())
            return waited >= Ms(50);
        int pending = 0;
        if (!line_.unread_by_console(pending))
            return true;
        if (pending > 0)
            vanish_seen_ = true;
        return (pending == 0 && (vanish_seen_ || waited >= Ms(50))) || waited >= Ms(1000);
    }

    bool open_line()
    {
        const bool opened = opt_.device.empty() ? line_.open_new(opt_.mode == FaultMode::Stall)
                                                : line_.open_device(opt_.device);
        return opened && (!link_ || link_->point_to(line_.path()));
    }

    void say(const char* event)
    {
        if (opt_.quiet)
            return;
        std::printf("%s\n", event);
        std::fflush(stdout);
    }

    // The name goes first, so that the console finds it missing once it sees the hang-up.
    void hang_up()
    {
        if (link_)
            link_->remove();
        line_.close();
        say("vanished");
    }

    bool gone() const { return back_at_.has_value(); }

    // The line goes as the controller's power does, and comes back with the controller as at
    // power-on, its status report first; under its --link name, which a new pseudo-terminal
    // keeps.
    void power_cycle(Clock::time_point now)
    {
        if (!link_ && opt_.device.empty()) {
            std::fprintf(stderr, "tavro-sim: a power cycle needs --link PATH\n");
            return;
        }
        if (!gone())
            hang_up();
        out_.clear();
        fast_ = 0;
        back_at_ = now + opt_.return_after.value_or(kPowerCycleGone);
        device_.power_cycle(*back_at_);
        report_pending_ = !opt_.no_report && device_.writes_status_report();
        report_at_ = *back_at_;
        say("power cycled");
    }

    bool come_back()
    {
        back_at_.reset();
        if (!open_line())
            return false;
        device_.come_back();
        command_.clear();
        raw_command_.clear();
        backoff_until_ = {};
        say("returned");
        return true;
    }

    Options opt_;
    SimulatedDevice device_;
    PseudoTerminal line_;
    std::optional<PortLink> link_;
    int wake_r_ = -1;

    std::string command_;
    std::string raw_command_; // every byte of the command, for the line log
    std::FILE* line_log_ = nullptr;
    std::string out_;
    std::size_t fast_ = 0; // leading bytes of out_ that go without pacing

    bool report_pending_ = false;
    Clock::time_point report_at_;
    Clock::time_point next_paced_;
    Clock::time_point backoff_until_;
    Clock::time_point write_pause_until_;

    bool vanish_seen_ = false;
    Clock::time_point vanish_since_;
    std::optional<Clock::time_point> back_at_; // while the device is gone
};

} // namespace

} // namespace sim

int main(int argc, char** argv)
{
    sim::Options opt;
    if (!sim::parse_options(argc, argv, opt))
        return 2;
    if (opt.help) {
        sim::print_usage(stdout);
        return 0;
    }

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("tavro-sim: pipe");
        return 1;
    }
    sim::g_wake_fd = pipe_fds[1];

    struct sigaction sa {};
    sa.sa_handler = sim::on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    struct sigaction power {};
    power.sa_handler = sim::on_power_cycle;
    sigemptyset(&power.sa_mask);
    sigaction(SIGUSR1, &power, nullptr);
    signal(SIGPIPE, SIG_IGN); // a closed stdout must not kill the simulator

    sim::Simulator simulator(std::move(opt), pipe_fds[0]);
    return simulator.run();
}
