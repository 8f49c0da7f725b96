#pragma once

#include "base/waiting.h"
#include "serial_link/serial_facility.h"

#include <chrono>
#include <functional>
#include <future>

// How a caller wants long waits cut: into slices of at most `slice`, with `between_slices` run
// after each while more than a slice is left, and at least every `slice` while bytes keep coming,
// so that it can keep its windows painted during a long read. Short slices also let a silence
// end on time. When `between_slices` returns false, the port's wait ends with WaitStopped: the
// caller's way to cancel an exchange.
struct WaitSlicing {
    std::chrono::milliseconds slice{paint_slice};
    std::function<bool()> between_slices;
};

// The serial facility on Qt SerialPort.
class QtSerialFacility : public SerialFacility {
public:
    explicit QtSerialFacility(WaitSlicing slicing = {});

    // Starts listing the ports in the background; the next list_ports() takes that result.
    // Listing takes tens of milliseconds, which start-up can spend building its window.
    void start_listing();
    // Waits for a background listing to end, leaving its result for list_ports().
    void finish_listing();

    QStringList list_ports() override;
    std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings) override;

private:
    WaitSlicing slicing_;
    std::future<QStringList> pending_listing_;
};
