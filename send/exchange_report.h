#pragma once

#include "serial_link/exchange.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// A message on one line: without its closing blanks, line feeds inside made blanks.
QString one_line(const QString& message);

// A reply's lines split at line feeds, pieces read apart joined, decoded as the window shows
// them; partial when the last one has no line end.
struct ReplyLines {
    QStringList lines;
    bool partial = false;
};
ReplyLines reply_lines(const QByteArrayList& raw_lines);

// Whether the controller answered with its own refusal ("invalid command!").
bool device_refused(const ExchangeOutcome& outcome);

// The status a script is told: the exchange's, or device-error for the controller's refusal.
QString script_status_name(const ExchangeOutcome& outcome);

// The message a script is told for the outcome; empty when all went well.
QString script_message(const ExchangeOutcome& outcome);

// The JSON record of one command: time, port, command, reply, partial, status and message.
// A read-back mismatch, when given, makes the status device-error and is the message.
QJsonObject exchange_record(const QString& port, const QString& command,
                            const ExchangeOutcome& outcome, const QString& mismatch = {});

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
                const QString& mismatch = {}) const;

private:
    bool json_;
};

// Writes one line to standard error.
void write_error(const QString& text);

// Writes text to standard output and flushes it; false when that failed.
bool write_output(const QString& text);
