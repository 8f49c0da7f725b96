#include "unix_serial/unix_serial_facility.h"

#include "base/messages.h"
#include "base/waiting.h"
#include "qt_serial/serial_ports.h"
#include "serial_link/port_waits.h"
#include "unix_serial/serial_lock_file.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace {

QString system_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The rates with a termios constant; no other can be set (nor 0, which hangs the line up).
constexpr std::array<std::pair<int, speed_t>, 20> rates{{
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
}};

std::optional<speed_t> speed_of(int baud_rate)
{
    for (const auto& [rate, speed] : rates) {
        if (rate == baud_rate)
            return speed;
    }
    return std::nullopt;
}

int rate_of(speed_t speed)
{
    for (const auto& [rate, constant] : rates) {
        if (constant == speed)
            return rate;
    }
    return 0;
}

tcflag_t size_flag(int data_bits)
{
    switch (data_bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

int data_bits_of(tcflag_t flags)
{
    switch (flags & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

// A failure at opening, told as the Qt SerialPort facility tells it.
SerialError open_error(int error, const QString& name)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return {SerialError::Kind::NotFound, system_text(error)};
    case EACCES:
    case EPERM:
        if (user_lacks_rights(name))
            return {SerialError::Kind::NoPermission, message::no_rights_on_port(name)};
        return {SerialError::Kind::Busy, system_text(error)};
    case EBUSY:
        return {SerialError::Kind::Busy, system_text(error)};
    default:
        return {SerialError::Kind::Other, system_text(error)};
    }
}

// A failed read, write or wait on an open port: a device that went is told in the operator's
// words.
SerialError io_error(int error, const QString& name)
{
    switch (error) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case EBADF:
        return {SerialError::Kind::NotFound, message::device_stopped_answering(name)};
    default:
        return {SerialError::Kind::Other, system_text(error)};
    }
}

// An open descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int open_device(const QString& path, const QString& name)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw open_error(errno, name);
    return fd;
}

class UnixSerialPort : public SerialPort {
public:
    UnixSerialPort(const QString& name, const LinkSettings& settings, StopCheck stop)
        : name_(name)
        , timeout_s_(settings.timeout_s)
        , waits_(std::move(stop))
        , path_(serial_device_path(name))
        , lock_(take_lock(path_, name))
        , device_(open_device(path_, name))
    {
        // Held for this program alone, as terminal programs do: a second opener through any
        // name meets a busy port, even where lock files are not honoured.
        if (::ioctl(fd(), TIOCEXCL) != 0)
            throw open_error(errno, name_);
        if (::flock(fd(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            throw SerialError(error == EWOULDBLOCK ? SerialError::Kind::Busy
                                                   : SerialError::Kind::Other,
                              system_text(error));
        }
        if (::tcgetattr(fd(), &original_) != 0)
            throw open_error(errno, name_);
        apply(settings);
    }

    ~UnixSerialPort() override { close(); }

    LinkSettings settings() const override
    {
        termios line{};
        if (::tcgetattr(fd(), &line) != 0)
            line = applied_;
        Parity parity = Parity::None;
        if (line.c_cflag & PARENB)
            parity = line.c_cflag & PARODD ? Parity::Odd : Parity::Even;
        return {rate_of(::cfgetospeed(&line)), data_bits_of(line.c_cflag), parity,
                line.c_cflag & CSTOPB ? 2 : 1, timeout_s_};
    }

    std::chrono::steady_clock::time_point now() const override
    {
        return std::chrono::steady_clock::now();
    }

    void discard_input() override { discard(TCIFLUSH); }
    void discard_output() override { discard(TCOFLUSH); }

    void write(const QByteArray& bytes, std::chrono::milliseconds limit) override
    {
        const auto deadline = WaitClock::now() + limit;
        qsizetype taken = 0;
        const auto take = [&] {
            const ssize_t size =
                ::write(fd(), bytes.constData() + taken, size_t(bytes.size() - taken));
            if (size < 0 && errno != EAGAIN && errno != EINTR)
                throw io_error(errno, name_);
            taken += std::max<ssize_t>(size, 0);
        };
        take();
        while (taken < bytes.size()) {
            const auto left = deadline - WaitClock::now();
            if (left <= WaitClock::duration::zero()) {
                drop_output();
                throw SerialError(SerialError::Kind::WriteTimeout,
                                  QStringLiteral("%1 did not take %2 bytes within %3 ms")
                                      .arg(name_)
                                      .arg(bytes.size() - taken)
                                      .arg(limit.count()));
            }
            if (wait_for(POLLOUT, std::min<WaitClock::duration>(left, wait_slice)))
                take();
            // A request the line took whole is sent, stop or not, and the wait after it begins
            // at once.
            if (taken < bytes.size() && !waits_.go_on()) {
                drop_output();
                throw WaitStopped();
            }
        }
    }

    bool wait_for_bytes(std::chrono::milliseconds timeout) override
    {
        return waits_.wait_for_bytes(
            timeout, [this](WaitClock::duration block) { return wait_for(POLLIN, block); });
    }

    QByteArray read_buffered(qsizetype max_bytes) override
    {
        // A reply's lines are short: one chunk on the stack, copied out at its size.
        char chunk[4096];
        const size_t wanted = size_t(std::clamp<qsizetype>(max_bytes, 0, sizeof chunk));
        ssize_t size = 0;
        do
            size = ::read(fd(), chunk, wanted);
        while (size < 0 && errno == EINTR);
        if (size < 0 && errno != EAGAIN)
            throw io_error(errno, name_);
        // Bytes that came before the device went are the reply so far: the failure is told
        // at the next wait, once they are taken.
        if (size <= 0 && wanted > 0 && hung_up())
            throw io_error(EIO, name_);
        return QByteArray(chunk, std::max<ssize_t>(size, 0));
    }

    bool pause(std::chrono::duration<double> duration) override { return waits_.pause(duration); }

    void close() override
    {
        if (!lock_)
            return;
        ::tcsetattr(fd(), TCSANOW, &original_);
        ::ioctl(fd(), TIOCNXCL);
        device_.reset();
        lock_.reset();
    }

private:
    // A lock held elsewhere is told as Qt tells it: as a refusal, which may be the user's lack
    // of rights on the device.
    static std::optional<SerialLockFile> take_lock(const QString& path, const QString& name)
    {
        try {
            return std::optional<SerialLockFile>(std::in_place, path);
        } catch (const SerialError& error) {
            if (error.kind() == SerialError::Kind::Busy && user_lacks_rights(name))
                throw SerialError(SerialError::Kind::NoPermission,
                                  message::no_rights_on_port(name));
            throw;
        }
    }

    int fd() const { return device_ ? device_->fd() : -1; }

    void apply(const LinkSettings& settings)
    {
        const std::optional<speed_t> speed = speed_of(settings.baud_rate);
        if (!speed) {
            throw SerialError(
                SerialError::Kind::Other,
                QStringLiteral("%1 baud cannot be set on %2").arg(settings.baud_rate).arg(name_));
        }
        termios line = original_;
        ::cfmakeraw(&line);
        line.c_cflag |= CLOCAL | CREAD;
        line.c_cflag &= ~(CRTSCTS | CSIZE | CSTOPB | PARENB | PARODD);
        line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK);
        line.c_iflag |= IGNPAR;
        line.c_cflag |= size_flag(settings.data_bits);
        if (settings.parity != Parity::None)
            line.c_cflag |= settings.parity == Parity::Odd ? PARENB | PARODD : PARENB;
        if (settings.stop_bits == 2)
            line.c_cflag |= CSTOPB;
        line.c_cc[VMIN] = 0;
        line.c_cc[VTIME] = 0;
        if (::cfsetispeed(&line, *speed) != 0 || ::cfsetospeed(&line, *speed) != 0 ||
            ::tcsetattr(fd(), TCSANOW, &line) != 0)
            throw open_error(errno, name_);
        applied_ = line;
    }

    void discard(int queue)
    {
        if (::tcflush(fd(), queue) != 0)
            throw io_error(errno, name_);
    }

    // Whether the system holds bytes to read; a device that went has none.
    bool buffered() const
    {
        int count = 0;
        return ::ioctl(fd(), FIONREAD, &count) == 0 && count > 0;
    }

    // Whether the device has gone, leaving nothing to read.
    bool hung_up() const
    {
        pollfd line{fd(), POLLIN, 0};
        return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) &&
               !buffered();
    }

    // Waits up to `block` until the line is ready for `events`; true when it is. A device that
    // went throws, once the bytes it sent before are taken.
    bool wait_for(short events, WaitClock::duration block)
    {
        using namespace std::chrono;
        const auto whole_seconds = duration_cast<seconds>(block);
        const timespec limit{time_t(whole_seconds.count()),
                             long(duration_cast<nanoseconds>(block - whole_seconds).count())};
        pollfd line{fd(), events, 0};
        int ready = 0;
        do
            ready = ::ppoll(&line, 1, &limit, nullptr);
        while (ready < 0 && errno == EINTR);
        if (ready < 0)
            throw io_error(errno, name_);
        if (ready == 0)
            return false;
        if (line.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            if (events == POLLIN && buffered())
                return true;
            throw io_error(EIO, name_);
        }
        return true;
    }

    // A write given up leaves nothing queued, so that closing the port does not wait for a
    // line that takes nothing.
    void drop_output() { ::tcflush(fd(), TCOFLUSH); }

    QString name_;
    int timeout_s_;
    PortWaits waits_;
    QString path_; // the device's own path, whichever name it was opened by
    std::optional<SerialLockFile> lock_;
    std::optional<Descriptor> device_;
    termios original_{}; // as the port was found, put back at closing, as Qt does
    termios applied_{};
};

} // namespace

QStringList UnixSerialFacility::list_ports()
{
    return present_serial_ports();
}

std::unique_ptr<SerialPort>
UnixSerialFacility::open(const QString& name, const LinkSettings& settings, const StopCheck& stop)
{
    return std::make_unique<UnixSerialPort>(name, settings, stop);
}

std::shared_ptr<SerialFacility> system_serial_facility()
{
    return std::make_shared<UnixSerialFacility>();
}
