#pragma once

#include "serial_link/serial_facility.h"

// The serial facility on Qt SerialPort. A port's waits are cut into slices of wait_slice, after
// each of which the stop check given at opening is asked, also while bytes keep coming; short
// slices also let a silence end on time.
class QtSerialFacility : public SerialFacility {
public:
    QStringList list_ports() override;
    std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings,
                                     const StopCheck& stop) override;
};
