#pragma once

#include "alarms/severity.h"
#include "serial_link/exchange.h"
#include "serial_link/reading.h"
#include "serial_link/reply_text.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Whether the controller answered with its own refusal ("invalid command!").
bool device_refused(const ExchangeOutcome& outcome);

// The status a script is told: the exchange's, or device-error for the controller's refusal.
QString script_status_name(const ExchangeOutcome& outcome);

// The message a script is told for the outcome; empty when all went well.
QString script_message(const ExchangeOutcome& outcome);

// What a record is: a command given, or the read-back of a setting that --verify asked for.
enum class RecordKind { Command, ReadBack };

// What is wrong with a reply that came whole: a value read back that differs from the one set
// (device-error), or a value labelled with another query's name (other-query).
struct ReplyFault {
    ReadingStatus status;
    QString message;
};

// The fault of a query's reply labelled with another query's name, if it is one.
std::optional<ReplyFault> other_query_fault(const QString& query, const ExchangeOutcome& outcome);

// The value and unit of a reading, as snapshot entries and JSON records give them: its number
// and unit when it is a value, else null for both.
void insert_value(QJsonObject& object, const Reading& reading);

// The JSON record of one command: time, port, command, reply, partial, status and message, the
// value and unit of its reading (a command that is no query of the catalogue has none),
// "verify": true for a read-back, and the severity of its reading when limits are checked. A
// fault, when given, is the status and the message.
QJsonObject exchange_record(const QString& port, const QString& command,
                            const ExchangeOutcome& outcome, RecordKind kind = RecordKind::Command,
                            const std::optional<ReplyFault>& fault = {},
                            std::optional<Severity> severity = {}, const Reading& reading = {});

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
                RecordKind kind = RecordKind::Command, const std::optional<ReplyFault>& fault = {},
                std::optional<Severity> severity = {}, const Reading& reading = {}) const;

private:
    bool json_;
};

// Writes one line to standard error.
void write_error(const QString& text);

// Writes text to standard output and flushes it; false when that failed.
bool write_output(const QString& text);
