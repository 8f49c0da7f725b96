#pragma once

#include "base/waiting.h"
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
    Cut,       // the reply was cut at one of its limits, or by a stop request
    PortError, // the port could not be opened
    IoError,   // the port failed while sending or reading
};

// ok, refused, silent, cut, port_error or io_error.
QString status_name(ExchangeStatus status);

struct ExchangeOutcome {
    ExchangeStatus status = ExchangeStatus::Ok;
    QByteArrayList lines; // the reply as read, a cut or stopped one too; empty when none came
    // Why the command failed, given to the `failed` hook as it happened: the refusal, or the
    // port's failure to open, send or read (the first, when reading failed after sending did).
    QString failure;
    // What follows the reply: the cut notice of a limit, or the cancel message after a stop.
    QString notice;
    // The reply was read to its end, or reading failed: the window shows it then, Error 2 when
    // nothing came.
    bool read = false;
    QDateTime written_at; // UTC: when the command was written, or given up when it was not

    // The one message a script is told: the failure, else Error 2 or the notice; empty for Ok.
    QString message() const;
};

// What an exchange takes besides the command.
struct ExchangeSettings {
    QString port;
    bool debug = false; // lets any input within the length limit through
    // The silence that ends a reply, measured from the last byte taken; the link settings
    // report it in whole seconds, rounded up.
    std::chrono::milliseconds silence{std::chrono::seconds(standard_timeout_s)};
    // Between sending and reading; the window's wait outside Debug mode unless set.
    std::chrono::duration<double> wait{wait_min_s};
    // The window's Send reads on after a write that failed (not one the line did not take in
    // time), as a reply may still come; a script stops at the failure.
    bool read_after_failed_write = false;
};

// What the caller does while an exchange runs. Anything a hook throws ends the exchange, with
// the port closed, and goes on to the caller.
struct ExchangeHooks {
    // The wait between sending and reading; a stop request (base/waiting.h) may end it early.
    std::function<void(std::chrono::duration<double>)> pause = wait_painted;
    // Told the properties of the port just opened, as the window's pane shows them.
    std::function<void(const QString&)> opened;
    // Told each failure of the port as it happens.
    std::function<void(const QString&)> failed;
};

// One command's road as the window's Send takes it: opens the port, discards both buffers,
// writes the command with its carriage return (within request_write_limit), waits, reads until
// the device falls silent or a limit cuts the reply, discards and closes. A stop request ends
// it at the next slice of a wait, with the reply so far. The port is closed on every path. The
// facility's failures come back as the outcome and go to the trace; anything else the facility
// throws goes on to the caller.
ExchangeOutcome exchange(SerialFacility& facility, const QString& command,
                         const ExchangeSettings& settings, const ExchangeHooks& hooks = {});

// Checks the input as the window's Send does, then exchanges it when it is accepted.
ExchangeOutcome send_input(SerialFacility& facility, const QString& entered,
                           const ExchangeSettings& settings, const ExchangeHooks& hooks = {});

// The reply lines decoded as the window shows them, without their line ends.
QStringList reply_text_lines(const QByteArrayList& lines);
