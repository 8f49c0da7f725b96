#include "pseudo_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sim {

namespace {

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

} // namespace

bool PseudoTerminal::open_device(const std::string& path)
{
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        std::fprintf(stderr, "tavro-sim: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    make_raw(fd_);
    path_ = path;
    return true;
}

bool PseudoTerminal::open_new(bool stopped)
{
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
    // Holding the console's side open keeps ours free of hang-ups while the console reopens
    // the port.
    console_side_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (console_side_ < 0) {
        std::fprintf(stderr, "tavro-sim: cannot open %s: %s\n", name, std::strerror(errno));
        return false;
    }
    make_raw(console_side_);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Output stopped on the console's side: its writes wait until the line takes them.
    if (stopped && tcflow(console_side_, TCOOFF) != 0) {
        std::perror("tavro-sim: cannot stop the line's output");
        return false;
    }
    return true;
}

void PseudoTerminal::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (console_side_ >= 0)
        ::close(console_side_);
    fd_ = console_side_ = -1;
}

// The settings are those the console's side set; a Linux pseudo-terminal always reports 8 data
// bits and no parity, whatever was asked for.
std::string PseudoTerminal::line_settings() const
{
    return line_settings_text(console_side_ >= 0 ? console_side_ : fd_);
}

bool PseudoTerminal::unread_by_console(int& count) const
{
    count = 0;
    return ioctl(console_side_, FIONREAD, &count) == 0;
}

} // namespace sim
