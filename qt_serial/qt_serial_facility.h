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

// What the other facilities share with this one, so that all of them list, name and refuse ports
// alike.
// The present ports by their system names, in the system's order, as Qt SerialPort lists them.
QStringList present_serial_ports();
// The device a port name leads to. Qt's lock file is named after the name it opens, so every
// name of one device (a link to it, say) must open the device's own path to meet that lock.
QString serial_device_path(const QString& name);
// Whether a refusal to open `name` is a matter of the user's rights on the device file, rather
// than of another program holding the port: Qt reports both alike.
bool user_lacks_rights(const QString& name);

// A mark of the ports this facility lists that moves whenever one may have come or gone: on
// Linux the change time of /dev, where the kernel adds and removes every serial device's file.
// None elsewhere, and where /dev cannot be looked at.
std::optional<QByteArray> serial_ports_mark();
