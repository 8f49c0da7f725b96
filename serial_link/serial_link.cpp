#include "serial_link/serial_link.h"

#include "console/trace.h"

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
            if (!ports.contains(port))
                ports.append(port);
        }
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
        show_(QStringLiteral("Error while trying to retrieve COM port list: %1").arg(e.text()));
        return std::nullopt;
    }
    if (ports.isEmpty())
        return no_ports;
    trace::line({"ports found: ", port_list_text(ports)});
    return ports;
}

std::unique_ptr<SerialPort> SerialLink::open_serial(const QString& selport, int timeout_s,
                                                    const Show& show_properties)
{
    try {
        auto port = facility_.open(selport, link_settings(timeout_s));
        show_properties(port_properties_text(port->settings()));
        return port;
    } catch (const SerialError& e) {
        trace::line({"exception caught1: ", e.text()});
        show_(open_failure_message(e, selport));
        return nullptr;
    }
}

void SerialLink::send_command(SerialPort& ser, const QString& command)
{
    try {
        ser.discard_input();
        ser.discard_output();
        ser.write(command.toLatin1() + request_terminator);
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
        show_(QStringLiteral("Error while trying to send command %1: %2").arg(command, e.text()));
    }
}

std::optional<Reply> SerialLink::get_output(SerialPort& ser)
{
    try {
        Reply reply = read_until_silent(ser, std::chrono::seconds(ser.settings().timeout_s));
        ser.discard_input();
        ser.discard_output();
        trace::line({raw_lines_text(reply.lines)});
        if (reply.cut)
            trace::line({"reply cut after", reply_limit_bytes, "bytes"});
        return reply;
    } catch (const SerialError& e) {
        trace::line({"exception caught: ", e.text()});
        show_(QStringLiteral("Error while trying to read from device: %1").arg(e.text()));
        return std::nullopt;
    }
}
