#pragma once

#include "serial_link/link_settings.h"
#include "serial_link/serial_facility.h"

#include <QByteArrayList>
#include <QString>

#include <chrono>

// Why reading a reply ended.
enum class ReplyEnd {
    Silence,   // the device fell silent
    ByteLimit, // the reply reached its byte limit and the device was still talking
    TimeLimit, // the reply ran for its time limit without the device falling silent
    Stopped,   // the caller stopped the wait (WaitStopped): the reply so far
    Failed,    // the port failed (the device vanished): the reply so far
};

// The raw lines of one reply, each with its line end; the last may lack its line feed.
struct Reply {
    QByteArrayList lines;
    ReplyEnd end = ReplyEnd::Silence;
    QString failure; // the port's failure when the end is Failed
};

// How one reply is read: the silence that ends it, and how far it may run.
struct ReplyLimits {
    std::chrono::milliseconds silence;
    qsizetype bytes;
    std::chrono::milliseconds time;
};

// The limits of the link for a silence: reply_limit_bytes, and reply_limit_time or
// reply_limit_timeouts silences, whichever is longer.
ReplyLimits reply_limits(std::chrono::milliseconds silence);

// The time limit in whole seconds, rounded up, as the operator and the trace are told it.
long long cut_seconds(const ReplyLimits& limits);

// What the operator is told after a reply that a limit cut; empty for any other reply.
QString cut_notice(const Reply& reply, const ReplyLimits& limits);

// Reads the reply as lines until the device falls silent: each line runs up to and including
// its line feed, a line ends early when no byte comes within the silence, and reading stops at
// the first line that gets no byte at all. Stops at the limits, timed on the port's clock, when
// the port's wait is stopped, and when the port fails; the lines so far are kept in every case.
Reply read_until_silent(SerialPort& port, const ReplyLimits& limits);

// Reads a reply known to be one line, from the moment its query was written: the reply ends a
// silence of `limits.silence` (the grace for stray bytes) after its first line feed. Nothing
// within `limits.time` is silence (no reply); a reply still talking, or still without its line
// feed, when `limits.time` is up is cut there; the byte limit holds as for any reply.
Reply read_one_line(SerialPort& port, const ReplyLimits& limits);
