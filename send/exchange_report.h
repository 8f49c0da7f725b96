#pragma once

#include "serial_link/exchange.h"
#include "serial_link/reply_text.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Whether the controller answered with its own refusal ("invalid command!").
bool device_refused(const ExchangeOutcome& outcome);

// The status a script is told: the exchange's, or device-error for the controller's refusal.
QString script_status_name(const ExchangeOutcome& outcome);

// The message a script is told for the outcome; empty when all went well.
QString script_message(const ExchangeOutcome& outcome);

// What a record is: a command given, or the read-back of a setting that --verify asked for.
enum class RecordKind { Command, ReadBack };

// The JSON record of one command: time, port, command, reply, partial, status and message, and
// "verify": true for a read-back. A read-back mismatch, when given, makes the status
// device-error and is the message.
QJsonObject exchange_record(const QString& port, const QString& command,
                            const ExchangeOutcome& outcome, RecordKind kind = RecordKind::Command,
                            const QString& mismatch = {});

// Writes each command's outcome as it ends: the reply as the window shows it, or its JSON
// record, on standard output, flushed at once; the operator's message on standard error.
class ExchangeReport {
public:
    explicit ExchangeReport(bool json)
        : json_(json)
    {
    }
    // False when standard output no longer takes anything (a closed pipe).
    bool record(const QString& port, const QString& command, const ExchangeOutcome& outcome,
                RecordKind kind = RecordKind::Command, const QString& mismatch = {}) const;

private:
    bool json_;
};

// Writes one line to standard error.
void write_error(const QString& text);

// Writes text to standard output and flushes it; false when that failed.
bool write_output(const QString& text);
