#include "send/exchange_report.h"

#include "send/exit_status.h"

#include "base/termination_signals.h"
#include "serial_link/reply.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>

namespace {

bool write_to(std::FILE* stream, const QByteArray& bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()),
                                     stream) == static_cast<size_t>(bytes.size());
    return std::fflush(stream) == 0 && written;
}

} // namespace

int exit_status(ExchangeStatus status)
{
    switch (status) {
    case ExchangeStatus::Ok:
        return exit_code::ok;
    case ExchangeStatus::Refused:
        return exit_code::refused;
    case ExchangeStatus::Silent:
    case ExchangeStatus::Cut:
        return exit_code::silent;
    case ExchangeStatus::PortError:
    case ExchangeStatus::IoError:
    case ExchangeStatus::NotSent:
        break;
    }
    return exit_code::port;
}

QString one_line(const QString& text)
{
    QString line = text.trimmed();
    line.replace(u'\n', u' ');
    return line;
}

QJsonObject exchange_record(const QString& port, const QString& command,
                            const ExchangeOutcome& outcome)
{
    return {
        {QStringLiteral("time"), outcome.written_at.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("port"), port},
        {QStringLiteral("command"), command},
        {QStringLiteral("reply"), QJsonArray::fromStringList(reply_text_lines(outcome.lines))},
        {QStringLiteral("status"), status_name(outcome.status)},
        {QStringLiteral("message"),
         outcome.message().isEmpty() ? QJsonValue() : QJsonValue(one_line(outcome.message()))},
    };
}

bool ExchangeReport::record(const QString& port, const QString& command,
                            const ExchangeOutcome& outcome) const
{
    bool written = true;
    if (json_) {
        written = write_to(
            stdout,
            QJsonDocument(exchange_record(port, command, outcome)).toJson(QJsonDocument::Compact) +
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
    if (outcome.failures.isEmpty() && !outcome.message().isEmpty())
        write_error(outcome.message());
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
    return TerminationSignals::exit_status(SIGPIPE);
#else
    return 1;
#endif
}
