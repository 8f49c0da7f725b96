#pragma once

#include "serial_link/reply.h"
#include "serial_link/serial_facility.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// How writing a request went.
enum class SendOutcome {
    Written,  // the line took the whole request
    Failed,   // a failure, shown; the reply is read all the same, as it may still come
    NotTaken, // the line did not take it within request_write_limit, shown; the port is to be
              // closed without reading
    Stopped,  // the caller stopped the write's wait (WaitStopped); nothing shown
};

// The console's operations on the serial line. Each catches the facility's failures itself,
// writes them to the trace, shows them to the operator and hands back an empty result.
class SerialLink {
public:
    using Show = std::function<void(const QString& text)>;

    // `pinned_ports` come first in every port list: devices the system does not list.
    SerialLink(SerialFacility& facility, QStringList pinned_ports, Show show);

    // The port list; one empty name when there is none; nothing when listing failed.
    std::optional<QStringList> serial_ports();

    // The open port, or nothing; on success the port's settings go to `show_properties`.
    std::unique_ptr<SerialPort> open_serial(const QString& port_name, int timeout_s,
                                            const Show& show_properties);

    // Discards both buffers and writes the command with its carriage return, waiting at most
    // request_write_limit for the line to take it.
    SendOutcome send_command(SerialPort& port, const QString& command);

    // The reply until the device falls silent for `timeout` (the port's read timeout unless
    // given) or a limit of reply_limits() cuts it (traced then), or nothing when reading failed.
    std::optional<Reply> get_output(SerialPort& port);
    std::optional<Reply> get_output(SerialPort& port, std::chrono::milliseconds timeout);

private:
    SerialFacility& facility_;
    QStringList pinned_ports_;
    Show show_;
};

// The list that stands for "no ports".
inline const QStringList no_ports{QString()};
