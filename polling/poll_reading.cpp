/*
 * Turns an exchange's outcome into a Reading: port and I/O errors become a PortError with text,
 * and other outcomes are parsed from the reply's lines.
 */
#include "polling/poll_reading.h"

#include "serial_link/reply.h"

Reading poll_reading(const QString& query, const ExchangeOutcome& outcome)
{
    if (outcome.status == ExchangeStatus::PortError || outcome.status == ExchangeStatus::IoError) {
        Reading failed;
        failed.status = ReadingStatus::PortError;
        failed.text = outcome.failures.isEmpty() ? outcome.notice : outcome.failures.join(u' ');
        failed.text = failed.text.trimmed();
        return failed;
    }
    Reading reading = parse_reading(reply_text_lines(outcome.lines).join(u'\n'));
    QStringView name(query);
    if (name.endsWith(u'?'))
        name.chop(1);
    // For "te?" the label must be "te"; an Ok reading under another label becomes Unparsed.
    if (reading.status == ReadingStatus::Ok && reading.label != name)
        reading.status = ReadingStatus::Unparsed;
    return reading;
}
