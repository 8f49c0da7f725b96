#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

// The console's view of the serial ports: everything it needs and nothing more, so that
// tests can stand in a fake port driven by a fake clock.

enum class Parity { None, Even, Odd };

struct LinkSettings {
    int baud_rate = 0;
    int data_bits = 0;
    Parity parity = Parity::None;
    int stop_bits = 0;
    int timeout_s = 0; // read timeout: the longest silence within one reply line
    friend bool operator==(const LinkSettings&, const LinkSettings&) = default;
};

// A failure of the serial facility, told apart by its kind.
class SerialError : public std::runtime_error {
public:
    enum class Kind {
        Busy,         // the port is held by another program
        NotFound,     // the port does not exist (any more)
        NoPermission, // the user may not open the device
        WriteTimeout, // the line did not take a request within its bound
        Other,
    };
    SerialError(Kind kind, const QString& text)
        : std::runtime_error(text.toStdString())
        , kind_(kind)
        , text_(text)
    {
    }
    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }

private:
    Kind kind_;
    QString text_;
};

// Thrown by a port's wait when its caller's stop check asked it to stop (the operator cancelled
// the exchange, or a signal came): no failure of the port, which stays open for the caller to
// close.
class WaitStopped : public std::exception {
public:
    const char* what() const noexcept override { return "wait stopped"; }
};

// Asked between the slices of every wait: true stops the wait. Empty: never stop.
using StopCheck = std::function<bool()>;

// One open port. Every operation throws SerialError on failure; the waits in write and
// wait_for_bytes throw WaitStopped when the stop check given at opening asks them to stop.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual LinkSettings settings() const = 0;
    // The clock the port's waits run on; only differences between its readings mean anything.
    virtual std::chrono::steady_clock::time_point now() const = 0;
    virtual void discard_input() = 0;
    virtual void discard_output() = 0;
    // Writes the bytes and waits until the line has taken them, at most `limit`; past it, the
    // bytes not taken are dropped and SerialError of kind WriteTimeout is thrown.
    virtual void write(const QByteArray& bytes, std::chrono::milliseconds limit) = 0;
    // Returns at once when bytes are buffered, else waits up to `timeout` for the first one.
    virtual bool wait_for_bytes(std::chrono::milliseconds timeout) = 0;
    // Takes up to `max_bytes` of what is buffered, without waiting.
    virtual QByteArray read_buffered(qsizetype max_bytes) = 0;
    // Lets the line rest between a request and the reading of its reply; false when the stop
    // check ended the rest early.
    virtual bool pause(std::chrono::duration<double> duration) = 0;
    virtual void close() = 0;
};

class SerialFacility {
public:
    virtual ~SerialFacility() = default;
    // The present ports by their system names, in the system's order.
    virtual QStringList list_ports() = 0;
    virtual std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings,
                                             const StopCheck& stop) = 0;
};

// The serial facility of this system, which the programs use: on Unix the one on its terminal
// interface, elsewhere the one on Qt SerialPort. Each of the two defines it where it is the
// system's; a program links it as tavro_system_serial.
std::shared_ptr<SerialFacility> system_serial_facility();
