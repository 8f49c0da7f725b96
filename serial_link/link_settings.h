#pragma once

#include "serial_link/exchange_timing.h"
#include "serial_link/serial_facility.h"

#include <QByteArray>

#include <chrono>

// The fixed settings of the line to the controller.
inline constexpr int link_baud_rate = 19200;
inline constexpr int link_data_bits = 8;
inline constexpr Parity link_parity = Parity::None;
inline constexpr int link_stop_bits = 1;

// Every request ends in one carriage return.
inline constexpr char request_terminator = '\r';

// A device that never falls silent must not hold the console: a reply is cut at this many
// bytes, or once it has run this long or this many read timeouts, whichever is longer.
inline constexpr qsizetype reply_limit_bytes = 65536;
inline constexpr std::chrono::seconds reply_limit_time{60};
inline constexpr int reply_limit_timeouts = 10;

// A line that does not take a request within this (output stopped, a stalled adapter) ends the
// exchange.
inline constexpr std::chrono::seconds request_write_limit{2};

inline LinkSettings link_settings(int timeout_s)
{
    return {link_baud_rate, link_data_bits, link_parity, link_stop_bits, timeout_s};
}
