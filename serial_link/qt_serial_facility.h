#pragma once

#include "serial_link/serial_facility.h"

#include <functional>

// The serial facility on Qt SerialPort. Waits are cut into short slices and `between_slices`
// runs after each, so that a caller can keep its windows painted during a long read.
class QtSerialFacility : public SerialFacility {
public:
    explicit QtSerialFacility(std::function<void()> between_slices = {});

    QStringList list_ports() override;
    std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings) override;

private:
    std::function<void()> between_slices_;
};
