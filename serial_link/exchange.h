#pragma once

#include "serial_link/exchange_timing.h"
#include "serial_link/serial_facility.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

// How one command fared, as a script records it.
enum class ExchangeStatus {
    Ok,        // the reply came and the device fell silent
    Refused,   // the input was refused: nothing was sent
    Silent,    // nothing came (Error 2)
    Cut,       // the reply was cut at one of its limits, or by a stop
    Busy,      // another program holds the port
    PortError, // no port, or the port could not be opened
    IoError,   // the port failed while sending or reading
    NotSent,   // cancelled while it waited for the line: nothing was sent
};

// The status words of the readings for the same ends (ok, no-reply, cut, busy, port-error, the
// two port failures alike), and refused or not-sent.
QString status_name(ExchangeStatus status);

struct ExchangeOutcome {
    ExchangeStatus status = ExchangeStatus::Ok;
    // The open port's settings as the port properties pane shows them; empty when none opened.
    QString properties;
    // The operator's messages for what failed before the reply was read, in order: the port
    // listing, Error 5, opening, sending.
    QStringList failures;
    QByteArrayList lines; // the reply as read, a cut, stopped or failed one too
    // What ends the reply: the cut notice of a limit, the cancel message after a stop, or the
    // port's failure while reading.
    QString notice;
    // The reply was read to its end, or reading failed: the window shows Error 2 when nothing
    // came.
    bool read = false;
    QDateTime written_at; // UTC: when the command was written, or given up when it was not

    // The one message a script is told: the first failure, else the notice, else Error 2 when
    // nothing came; empty for Ok.
    QString message() const;
};

// How a reply known to be one line is read: from the moment its query is written, to its line
// end and a grace of silence after it.
struct OneLineReply {
    std::chrono::milliseconds reply_timeout = one_line_reply_timeout_default;
    std::chrono::milliseconds grace = one_line_grace_default;
};

// What an exchange takes besides the command.
struct ExchangeSettings {
    QString port;
    // The silence that ends a reply, measured from the last byte taken; the link settings
    // report it in whole seconds, rounded up.
    std::chrono::milliseconds silence{std::chrono::seconds(standard_timeout_s)};
    std::chrono::duration<double> wait{standard_wait_s}; // between sending and reading
    // Cuts the reply sooner than the link's own time limit: a poll's bound.
    std::optional<std::chrono::milliseconds> reply_time_limit{};
    // Set: the reply is one line, read as OneLineReply says, in place of the wait and the
    // silence above.
    std::optional<OneLineReply> one_line{};
    // The window's Send reads on after a write that failed (not one the line did not take in
    // time), as a reply may still come; a script stops at the failure.
    bool read_after_failed_write = false;
};

// One command's road: opens the port, discards both buffers, writes the command with its
// carriage return (within request_write_limit), waits, reads until the device falls silent or a
// limit cuts the reply (a one-line reply: reads at once, to its line end and grace), discards
// and closes. `stop` ends it at the next slice of a wait, with
// the reply so far. The port is closed on every path. The facility's failures come back in the
// outcome and go to the trace; anything else the facility throws goes on to the caller.
ExchangeOutcome exchange(SerialFacility& facility, const QString& command,
                         const ExchangeSettings& settings, const StopCheck& stop = {});

// The road in its parts, for a caller that keeps a port open across exchanges of the same link
// settings: the opening, or the outcome of an opening that failed; the steps between opening and
// closing on a port that stays open; and the closing, whose failure goes to the trace only.
LinkSettings exchange_link_settings(const ExchangeSettings& settings);
std::variant<std::unique_ptr<SerialPort>, ExchangeOutcome>
open_for_exchange(SerialFacility& facility, const ExchangeSettings& settings,
                  const StopCheck& stop);
ExchangeOutcome exchange_on_port(SerialPort& port, const QString& command,
                                 const ExchangeSettings& settings);
void close_port(SerialPort& port);
