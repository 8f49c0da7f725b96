/*
 * Runs the console's exchange with a device over a serial facility: a port opened here goes to the
 * caller, who hands it back to write a request and then to read the reply. The object keeps no
 * port, only a reference to the facility, which must outlive it, the pinned names and the display
 * callback. Both buffers are emptied before a request and again after a reply, which keeps the
 * bytes of one exchange out of the next.
 */
#include "serial_link/serial_link.h"

#include "base/messages.h"
#include "base/trace.h"

SerialLink::SerialLink(SerialFacility& facility, QStringList pinned_ports, Show show)
    : facility_(facility)
    , pinned_ports_(std::move(pinned_ports))
    , show_(std::move(show))
{
}

std::optional<QStringList> SerialLink::serial_ports()
{
    QStringList ports = pinned_ports_;
    try {
        for (const QString& port : facility_.list_ports()) {
            // A pinned port that the system lists as well keeps its pinned place and appears once.
            if (!ports.contains(port))
                ports.append(port);
        }
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
        show_(message::port_listing_failed(e.text()));
        return std::nullopt;
    }
    if (ports.isEmpty())
        return no_ports;
    trace::line({"ports found: ", port_list_text(ports)});
    return ports;
}

std::unique_ptr<SerialPort> SerialLink::open_serial(const QString& port_name, int timeout_s,
                                                    const Show& show_properties)
{
    try {
        auto port = facility_.open(port_name, link_settings(timeout_s));
        // The settings are asked of the open port, so the operator sees what it reports. A
        // SerialError here also ends in nullptr, and the unique_ptr lets go of the port.
        show_properties(port_properties_text(port->settings()));
        return port;
    } catch (const SerialError& e) {
        trace::line({"exception caught1: ", e.text()});
        show_(open_failure_message(e, port_name));
        return nullptr;
    }
}

SendOutcome SerialLink::send_command(SerialPort& port, const QString& command)
{
    try {
        port.discard_input();
        port.discard_output();
        port.write(command.toLatin1() + request_terminator, request_write_limit);
        return SendOutcome::Written;
    } catch (const WaitStopped&) {
        // WaitStopped is no SerialError, so it needs a handler of its own.
        return SendOutcome::Stopped;
    } catch (const SerialError& e) {
        // Decided once, so that the text and the outcome cannot disagree and the trace gets the
        // same reason as the operator.
        const bool not_taken = e.kind() == SerialError::Kind::WriteTimeout;
        const QString reason =
            not_taken ? message::command_not_taken(request_write_limit.count()) : e.text();
        trace::line({"exception caught: ", reason});
        show_(message::send_failed(command, reason));
        return not_taken ? SendOutcome::NotTaken : SendOutcome::Failed;
    }
}

std::optional<Reply> SerialLink::get_output(SerialPort& port)
{
    // Whole seconds convert to milliseconds without loss: 2 becomes 2000 ms.
    return get_output(port, std::chrono::seconds(port.settings().timeout_s));
}

std::optional<Reply> SerialLink::get_output(SerialPort& port, std::chrono::milliseconds timeout)
{
    try {
        const ReplyLimits limits = reply_limits(timeout);
        Reply reply = read_until_silent(port, timeout, limits);
        // Drops what a device still talking has sent since a limit cut its reply.
        port.discard_input();
        port.discard_output();
        trace::line({raw_lines_text(reply.lines)});
        if (reply.end == ReplyEnd::ByteLimit)
            trace::line({"reply cut after", limits.bytes, "bytes"});
        if (reply.end == ReplyEnd::TimeLimit)
            trace::line({"reply cut after", cut_seconds(limits), "s"});
        return reply;
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
        show_(message::read_failed(e.text()));
        return std::nullopt;
    }
}
