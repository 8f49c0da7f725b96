/*
 * Turns a reading into the short texts a readout shows, sorting its status into value, text or
 * failure.
 */
#include "monitoring/reading_text.h"

QString readout_line(QString text)
{
    constexpr qsizetype shown_chars = 60;
    // 61 characters become the first 59 and an ellipsis, 60 in all; exactly 60 stay whole.
    if (text.size() > shown_chars)
        text = text.left(shown_chars - 1) + u'\u2026';
    return text.replace(u'\t', u' ').replace(u'\n', u' ');
}

bool is_text(const Reading& reading)
{
    return reading.status == ReadingStatus::Unparsed ||
           reading.status == ReadingStatus::OtherQuery || reading.status == ReadingStatus::Cut;
}

QString failure_text(const Reading& reading)
{
    switch (reading.status) {
    case ReadingStatus::Ok:
    case ReadingStatus::Unparsed:
    case ReadingStatus::OtherQuery:
    case ReadingStatus::Cut:
        return {};
    case ReadingStatus::DeviceError:
        return readout_line(reading.text);
    case ReadingStatus::NoReply:
        return QStringLiteral("no reply");
    case ReadingStatus::Busy:
        return QStringLiteral("port busy: used by another program");
    case ReadingStatus::PortError:
        // Leaves the switch for the return below, which also ends the function for a status
        // matching no case.
        break;
    }
    return QStringLiteral("port not available");
}
