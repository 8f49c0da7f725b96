#pragma once

#include "serial_link/serial_facility.h"

#include <QByteArray>

// The fixed settings of the line to the controller.
inline constexpr int link_baud_rate = 19200;
inline constexpr int link_data_bits = 8;
inline constexpr Parity link_parity = Parity::None;
inline constexpr int link_stop_bits = 1;
inline constexpr int standard_timeout_s = 1;

// Every request ends in one carriage return.
inline constexpr char request_terminator = '\r';

// A reply longer than this is cut: a device that never falls silent must not hold the console.
inline constexpr qsizetype reply_limit_bytes = 65536;

inline LinkSettings link_settings(int timeout_s)
{
    return {link_baud_rate, link_data_bits, link_parity, link_stop_bits, timeout_s};
}
