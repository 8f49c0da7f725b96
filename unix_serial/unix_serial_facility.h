#pragma once

#include "serial_link/serial_facility.h"

// The serial facility on the system's terminal interface (termios), for Unix. Its ports behave
// as the Qt SerialPort facility's, message for message, and take the same lock files, so that
// the two and Qt's other programs keep off each other's ports; but opening one costs no sync
// to disk. The ports are listed as Qt SerialPort lists them.
class UnixSerialFacility : public SerialFacility {
public:
    QStringList list_ports() override;
    std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings,
                                     const StopCheck& stop) override;
};
