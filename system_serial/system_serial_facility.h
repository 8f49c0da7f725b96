#pragma once

#include "serial_link/serial_facility.h"

#include <memory>

// The serial facility of this system: on Unix the one on its terminal interface, elsewhere the
// one on Qt SerialPort.
std::shared_ptr<SerialFacility> system_serial_facility();
