#pragma once

#include "serial_link/serial_facility.h"

#include <functional>
#include <future>

// The serial facility on Qt SerialPort. Waits are cut into short slices and `between_slices`
// runs after each, so that a caller can keep its windows painted during a long read.
class QtSerialFacility : public SerialFacility {
public:
    explicit QtSerialFacility(std::function<void()> between_slices = {});

    // Starts listing the ports in the background; the next list_ports() takes that result.
    // Listing takes tens of milliseconds, which start-up can spend building its window.
    void start_listing();
    // Waits for a background listing to end, leaving its result for list_ports().
    void finish_listing();

    QStringList list_ports() override;
    std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings) override;

private:
    std::function<void()> between_slices_;
    std::future<QStringList> pending_listing_;
};
