#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The system's serial ports as every facility lists, names and refuses them, so that all of
// them do so alike.

// The present ports by their system names, in the system's order, as Qt SerialPort lists them.
QStringList present_serial_ports();
// The device a port name leads to. Qt's lock file is named after the name it opens, so every
// name of one device (a link to it, say) must open the device's own path to meet that lock.
QString serial_device_path(const QString& name);
// Whether a refusal to open `name` is a matter of the user's rights on the device file, rather
// than of another program holding the port: Qt reports both alike.
bool user_lacks_rights(const QString& name);

// A mark of the ports listed that moves whenever one may have come or gone: on Linux the change
// time of /dev, where the kernel adds and removes every serial device's file. None elsewhere,
// and where /dev cannot be looked at.
std::optional<QByteArray> serial_ports_mark();
