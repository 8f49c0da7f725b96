#pragma once

#include "commands/debug_labels.h"
#include "serial_link/link_settings.h"
#include "serial_link/serial_facility.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

// How one command fared, as a script records it.
enum class ExchangeStatus {
    Ok,        // the reply came and the device fell silent
    Refused,   // the input was refused: nothing was sent
    Silent,    // nothing came (Error 2)
    Cut,       // the reply was cut at its bound
    PortError, // the port could not be opened
    IoError,   // the port failed while sending or reading
};

// ok, refused, silent, cut, port_error or io_error.
QString status_name(ExchangeStatus status);

struct ExchangeOutcome {
    ExchangeStatus status = ExchangeStatus::Ok;
    QByteArrayList lines; // the reply as read, a cut one too; empty when none came
    QString message;      // the operator's message, as the window shows it; empty for Ok
    QDateTime written_at; // UTC: when the command was written, or given up when it was not
};

// What an exchange takes besides the command.
struct ExchangeSettings {
    QString port;
    bool debug = false; // lets any input within the length limit through
    // The silence that ends a reply, measured from the last byte taken.
    std::chrono::milliseconds silence{std::chrono::seconds(standard_timeout_s)};
    // Between sending and reading; the window's wait outside Debug mode unless set.
    std::chrono::duration<double> wait{wait_min_s};
};

// What the caller does while an exchange runs. Anything a hook throws ends the exchange, with
// the port closed, and goes on to the caller.
struct ExchangeHooks {
    // The wait between sending and reading; a plain wait when not set.
    std::function<void(std::chrono::duration<double>)> pause;
    // Told the settings of the port just opened.
    std::function<void(const LinkSettings&)> opened;
};

// One command's road as the window's Send takes it: opens the port, discards both buffers,
// writes the command with its carriage return, waits, reads until the device falls silent,
// discards and closes. The port is closed on every path. The facility's failures come back as
// the outcome and go to the trace.
ExchangeOutcome exchange(SerialFacility& facility, const QString& command,
                         const ExchangeSettings& settings, const ExchangeHooks& hooks = {});

// Checks the input as the window's Send does, then exchanges it when it is accepted.
ExchangeOutcome send_input(SerialFacility& facility, const QString& entered,
                           const ExchangeSettings& settings, const ExchangeHooks& hooks = {});

// The reply lines decoded as the window shows them, without their line ends.
QStringList reply_text_lines(const QByteArrayList& lines);
