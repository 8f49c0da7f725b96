/*
 * Turns the outcome of an exchange into what a script sees: an exit status, a status name, a
 * message, and the reply as text or as one line of JSON. An exchange that ended Ok may still carry
 * the controller's refusal, so device_refused parses the reply, and the exit status, name and
 * message all rest on that one test. A ReplyFault passed to the record functions takes precedence
 * over the outcome's own status and message.
 */
#include "send/exchange_report.h"

#include "send/exit_status.h"

#include "base/messages.h"
#include "base/termination_signals.h"
#include "serial_link/exchange_reading.h"
#include "serial_link/reading.h"
#include "serial_link/reply_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>

namespace {

bool write_to(std::FILE* stream, const QByteArray& bytes)
{
    // A full count from fwrite may only mean that the bytes reached the stream's buffer; a closed
    // pipe can then show up in fflush alone. The flush stands first in the return so that it runs
    // even after a short write.
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()),
                                     stream) == static_cast<size_t>(bytes.size());
    return std::fflush(stream) == 0 && written;
}

} // namespace

int exit_status(ExchangeStatus status)
{
    // There is no default label, so a compiler can warn when a new status is not handled here. The
    // statuses that break out share the port exit status.
    switch (status) {
    case ExchangeStatus::Ok:
        return exit_code::ok;
    case ExchangeStatus::Refused:
        return exit_code::refused;
    case ExchangeStatus::Silent:
    case ExchangeStatus::Cut:
        return exit_code::silent;
    case ExchangeStatus::Busy:
    case ExchangeStatus::PortError:
    case ExchangeStatus::IoError:
    case ExchangeStatus::NotSent:
        break;
    }
    return exit_code::port;
}

int exit_status(const ExchangeOutcome& outcome)
{
    // A reply that parses as DeviceError came by an exchange that was itself Ok: it exits with 5,
    // where the status alone would give 0.
    return device_refused(outcome) ? exit_code::differ : exit_status(outcome.status);
}

bool device_refused(const ExchangeOutcome& outcome)
{
    return outcome.status == ExchangeStatus::Ok && !outcome.lines.isEmpty() &&
           parse_reading(format_output(outcome.lines)).status == ReadingStatus::DeviceError;
}

QString script_status_name(const ExchangeOutcome& outcome)
{
    return device_refused(outcome) ? reading_status_name(ReadingStatus::DeviceError)
                                   : status_name(outcome.status);
}

QString script_message(const ExchangeOutcome& outcome)
{
    if (device_refused(outcome))
        return message::device_refused(parse_reading(format_output(outcome.lines)).text);
    return outcome.message();
}

std::optional<ReplyFault> other_query_fault(const QString& query, const ExchangeOutcome& outcome)
{
    // Only a whole reply is judged by its label; a failed exchange keeps its own status and
    // message.
    if (outcome.status != ExchangeStatus::Ok)
        return std::nullopt;
    const Reading reading = exchange_reading(query, outcome);
    if (reading.status != ReadingStatus::OtherQuery)
        return std::nullopt;
    return ReplyFault{reading.status, message::reply_of_other_query(query, reading.label)};
}

void insert_value(QJsonObject& object, const Reading& reading)
{
    // Both keys are inserted even without a value, as null, so a reader of the records can count
    // on finding them.
    const bool value = reading.status == ReadingStatus::Ok;
    object.insert(QStringLiteral("value"), value ? QJsonValue(reading.value) : QJsonValue());
    object.insert(QStringLiteral("unit"), value ? QJsonValue(reading.unit) : QJsonValue());
}

QJsonObject exchange_record(const QString& port, const QString& command,
                            const ExchangeOutcome& outcome, RecordKind kind,
                            const std::optional<ReplyFault>& fault,
                            std::optional<Severity> severity, const Reading& reading)
{
    const ReplyLines reply = reply_lines(outcome.lines);
    const QString message = fault ? fault->message : script_message(outcome);
    QJsonObject record{
        {QStringLiteral("time"), outcome.written_at.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("port"), port},
        {QStringLiteral("command"), command},
        {QStringLiteral("reply"), QJsonArray::fromStringList(reply.lines)},
        {QStringLiteral("partial"), reply.partial},
        {QStringLiteral("status"),
         fault ? reading_status_name(fault->status) : script_status_name(outcome)},
        {QStringLiteral("message"),
         message.isEmpty() ? QJsonValue() : QJsonValue(one_line(message))},
    };
    insert_value(record, reading);
    // Unlike value and unit, "verify" and "severity" are left out when they don't apply, not set
    // to null.
    if (kind == RecordKind::ReadBack)
        record.insert(QStringLiteral("verify"), true);
    if (severity)
        record.insert(QStringLiteral("severity"), severity_name(*severity));
    return record;
}

bool ExchangeReport::record(const QString& port, const QString& command,
                            const ExchangeOutcome& outcome, RecordKind kind,
                            const std::optional<ReplyFault>& fault,
                            std::optional<Severity> severity, const Reading& reading) const
{
    // Stays true in text mode when the reply is empty, as nothing was written that could fail.
    // Failed writes to standard error do not change it.
    bool written = true;
    if (json_) {
        written = write_to(stdout, QJsonDocument(exchange_record(port, command, outcome, kind,
                                                                 fault, severity, reading))
                                           .toJson(QJsonDocument::Compact) +
                                       '\n');
    } else if (!outcome.lines.isEmpty()) {
        QString text = format_output(outcome.lines);
        if (!text.endsWith(u'\n'))
            text += u'\n'; // a partial last line still ends its line
        written = write_output(text);
    }
    // Every failure, as the window shows them (an unforeseen one as Error 3 and its reason).
    for (const QString& failure : outcome.failures)
        write_error(failure);
    // A fault is told in addition to the failures above, but the script's message only when there
    // were none, so that a failed exchange is not reported a second time.
    if (fault)
        write_error(fault->message);
    else if (outcome.failures.isEmpty() && !script_message(outcome).isEmpty())
        write_error(script_message(outcome));
    return written;
}

void write_error(const QString& text)
{
    write_to(stderr, one_line(text).toUtf8() + '\n');
}

bool write_output(const QString& text)
{
    return write_to(stdout, text.toUtf8());
}

int broken_output_status()
{
#ifdef Q_OS_UNIX
    // With 128 plus the signal's number, SIGPIPE, 13 on Linux, gives 141.
    return TerminationSignals::exit_status(SIGPIPE);
#else
    return 1;
#endif
}
