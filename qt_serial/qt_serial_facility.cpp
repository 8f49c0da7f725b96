#include "qt_serial/qt_serial_facility.h"

#include "base/messages.h"
#include "base/waiting.h"
#include "qt_serial/serial_ports.h"
#include "serial_link/port_waits.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include <algorithm>
#include <limits>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

QSerialPort::Parity to_qt(Parity parity)
{
    switch (parity) {
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

Parity from_qt(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::EvenParity:
        return Parity::Even;
    case QSerialPort::OddParity:
        return Parity::Odd;
    default:
        return Parity::None;
    }
}

QSerialPort::StopBits to_qt_stop_bits(int count)
{
    return count == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

int stop_bits_count(QSerialPort::StopBits stop_bits)
{
    return stop_bits == QSerialPort::TwoStop ? 2 : 1;
}

// A wait in the whole milliseconds that Qt takes.
int slice_ms(std::chrono::milliseconds slice)
{
    return static_cast<int>(
        std::min<std::chrono::milliseconds::rep>(slice.count(), std::numeric_limits<int>::max()));
}

// Holds the open device for this program alone, as terminal programs do: a second opener
// through any name meets a busy port, even where lock files are not honoured.
void lock_device(QSerialPort& port)
{
#ifdef Q_OS_UNIX
    if (::flock(int(port.handle()), LOCK_EX | LOCK_NB) == 0)
        return;
    const int error = errno;
    port.close();
    throw SerialError(error == EWOULDBLOCK ? SerialError::Kind::Busy : SerialError::Kind::Other,
                      QString::fromLocal8Bit(std::strerror(error)));
#else
    Q_UNUSED(port);
#endif
}

SerialError open_error(const QSerialPort& port, const QString& name)
{
    switch (port.error()) {
    case QSerialPort::PermissionError:
        if (user_lacks_rights(name))
            return {SerialError::Kind::NoPermission, message::no_rights_on_port(name)};
        return {SerialError::Kind::Busy, port.errorString()};
    case QSerialPort::DeviceNotFoundError:
        return {SerialError::Kind::NotFound, port.errorString()};
    default:
        return {SerialError::Kind::Other, port.errorString()};
    }
}

// A failed read or write on an open port: Qt's own text for a vanished device is misleading.
SerialError io_error(const QSerialPort& port, const QString& name)
{
    switch (port.error()) {
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        return {SerialError::Kind::NotFound, message::device_stopped_answering(name)};
    default:
        return {SerialError::Kind::Other, port.errorString()};
    }
}

class QtSerialPort : public SerialPort {
public:
    QtSerialPort(const QString& name, const LinkSettings& settings, StopCheck stop)
        : name_(name)
        , timeout_s_(settings.timeout_s)
        , waits_(std::move(stop))
    {
        port_.setPortName(serial_device_path(name));
        port_.setBaudRate(settings.baud_rate);
        port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.data_bits));
        port_.setParity(to_qt(settings.parity));
        port_.setStopBits(to_qt_stop_bits(settings.stop_bits));
        port_.setFlowControl(QSerialPort::NoFlowControl);
        if (!port_.open(QIODevice::ReadWrite))
            throw open_error(port_, name_);
        lock_device(port_);
    }

    LinkSettings settings() const override
    {
        return {port_.baudRate(), static_cast<int>(port_.dataBits()), from_qt(port_.parity()),
                stop_bits_count(port_.stopBits()), timeout_s_};
    }

    void discard_input() override { discard(QSerialPort::Input); }
    void discard_output() override { discard(QSerialPort::Output); }

    std::chrono::steady_clock::time_point now() const override
    {
        return std::chrono::steady_clock::now();
    }

    void write(const QByteArray& bytes, std::chrono::milliseconds limit) override
    {
        const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
        if (port_.write(bytes) != bytes.size())
            throw io_error(port_, name_);
        while (port_.bytesToWrite() > 0) {
            const auto left = std::chrono::milliseconds(deadline.remainingTime());
            if (left <= std::chrono::milliseconds::zero()) {
                drop_output();
                throw SerialError(SerialError::Kind::WriteTimeout,
                                  QStringLiteral("%1 did not take %2 bytes within %3 ms")
                                      .arg(name_)
                                      .arg(port_.bytesToWrite())
                                      .arg(limit.count()));
            }
            if (!port_.waitForBytesWritten(slice_ms(std::min(left, wait_slice))))
                settle_timeout();
            // A request the line took whole is sent, stop or not, and the wait after it begins
            // at once.
            if (port_.bytesToWrite() > 0 && !waits_.go_on()) {
                drop_output();
                throw WaitStopped();
            }
        }
    }

    bool wait_for_bytes(std::chrono::milliseconds timeout) override
    {
        return waits_.wait_for_bytes(timeout, [this](WaitClock::duration block) {
            return port_.bytesAvailable() > 0 || wait_for_ready_read(block);
        });
    }

    QByteArray read_buffered(qsizetype max_bytes) override
    {
        QByteArray bytes = port_.read(max_bytes);
        // Bytes that came before the device went are the reply so far: the failure is told
        // at the next wait, once they are taken.
        if (bytes.isEmpty() && port_.error() != QSerialPort::NoError)
            throw io_error(port_, name_);
        return bytes;
    }

    bool pause(std::chrono::duration<double> duration) override { return waits_.pause(duration); }

    void close() override { port_.close(); }

private:
    void discard(QSerialPort::Direction direction)
    {
        if (!port_.clear(direction))
            throw io_error(port_, name_);
    }

    // A wait that ran out leaves TimeoutError set; it is no failure. Anything else is.
    void settle_timeout()
    {
        if (port_.error() != QSerialPort::TimeoutError && port_.error() != QSerialPort::NoError)
            throw io_error(port_, name_);
        port_.clearError();
    }

    // Qt waits in whole milliseconds: the last fraction is slept, then looked at once, so that
    // a wait ends on time rather than up to a millisecond late.
    bool wait_for_ready_read(WaitClock::duration block)
    {
        using namespace std::chrono;
        const auto whole = duration_cast<milliseconds>(block);
        if (whole == milliseconds::zero() && block > WaitClock::duration::zero())
            std::this_thread::sleep_for(block);
        if (port_.waitForReadyRead(slice_ms(whole)))
            return true;
        settle_timeout();
        return false;
    }

    // A write given up leaves nothing queued, in Qt's buffer or the system's, so that closing
    // the port does not wait for a line that takes nothing.
    void drop_output() { port_.clear(QSerialPort::Output); }

    QSerialPort port_;
    QString name_;
    int timeout_s_;
    PortWaits waits_;
};

} // namespace

QStringList QtSerialFacility::list_ports()
{
    return present_serial_ports();
}

std::unique_ptr<SerialPort>
QtSerialFacility::open(const QString& name, const LinkSettings& settings, const StopCheck& stop)
{
    return std::make_unique<QtSerialPort>(name, settings, stop);
}

#ifndef Q_OS_UNIX
// On Unix the one on termios is the system's (unix_serial/).
std::shared_ptr<SerialFacility> system_serial_facility()
{
    return std::make_shared<QtSerialFacility>();
}
#endif
