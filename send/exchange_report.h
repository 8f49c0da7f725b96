#pragma once

#include "serial_link/exchange.h"

#include <QJsonObject>
#include <QString>

// A message on one line: without its closing blanks, line feeds inside made blanks.
QString one_line(const QString& message);

// The JSON record of one command: time, port, command, reply, status and message.
QJsonObject exchange_record(const QString& port, const QString& command,
                            const ExchangeOutcome& outcome);

// Writes each command's outcome as it ends: the reply as the window shows it, or its JSON
// record, on standard output, flushed at once; the operator's message on standard error.
class ExchangeReport {
public:
    explicit ExchangeReport(bool json)
        : json_(json)
    {
    }
    // False when standard output no longer takes anything (a closed pipe).
    bool record(const QString& port, const QString& command, const ExchangeOutcome& outcome) const;

private:
    bool json_;
};

// Writes one line to standard error.
void write_error(const QString& text);

// Writes text to standard output and flushes it; false when that failed.
bool write_output(const QString& text);
