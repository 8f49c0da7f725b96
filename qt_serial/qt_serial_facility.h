#pragma once

#include "serial_link/serial_facility.h"

#include <QByteArray>

#include <optional>

// The serial facility on Qt SerialPort. A port's waits are cut into slices of wait_slice, after
// each of which the stop check given at opening is asked, also while bytes keep coming; short
// slices also let a silence end on time.
class QtSerialFacility : public SerialFacility {
public:
    QStringList list_ports() override;
    std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings,
                                     const StopCheck& stop) override;
};

// A mark of the ports this facility lists that moves whenever one may have come or gone: on
// Linux the change time of /dev, where the kernel adds and removes every serial device's file.
// None elsewhere, and where /dev cannot be looked at.
std::optional<QByteArray> serial_ports_mark();
