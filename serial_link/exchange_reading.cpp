/*
 * Turns how an exchange ended into a reading. Only an exchange that ended Ok has its text parsed
 * for a value; the other ends map straight to a status.
 */
#include "serial_link/exchange_reading.h"

#include "serial_link/reply_text.h"

Reading exchange_reading(const QString& query, const ExchangeOutcome& outcome)
{
    const QString text = reply_lines(outcome.lines).lines.join(u'\n');
    Reading reading;
    switch (outcome.status) {
    case ExchangeStatus::Ok:
        return parse_query_reading(query, text);
    case ExchangeStatus::Cut:
        reading.status = ReadingStatus::Cut;
        reading.text = text;
        return reading;
    case ExchangeStatus::Busy:
    case ExchangeStatus::PortError:
    case ExchangeStatus::IoError:
        // A failure before the reply was read is in failures; one while reading is only in notice.
        reading.status =
            outcome.status == ExchangeStatus::Busy ? ReadingStatus::Busy : ReadingStatus::PortError;
        reading.text =
            (outcome.failures.isEmpty() ? outcome.notice : outcome.failures.join(u' ')).trimmed();
        return reading;
    case ExchangeStatus::Silent:
    case ExchangeStatus::Refused:
    case ExchangeStatus::NotSent:
        break;
    }
    // A command that was refused or never sent also reads as NoReply.
    reading.status = ReadingStatus::NoReply;
    reading.text = text;
    return reading;
}
