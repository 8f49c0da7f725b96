/*
 * Parses reply text into a reading and compares readings. parse_reading classifies the text by
 * itself; parse_query_reading calls it and then checks the label against the query. The two
 * comparisons at the end work on the parsed number, not on how it was written.
 */
#include "serial_link/reading.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// The controller's words for a command it does not take.
const QStringList device_errors{QStringLiteral("invalid command!"),
                                QStringLiteral("data format error!")};

} // namespace

QString reading_status_name(ReadingStatus status)
{
    switch (status) {
    case ReadingStatus::Ok:
        return QStringLiteral("ok");
    case ReadingStatus::Unparsed:
        return QStringLiteral("unparsed");
    case ReadingStatus::OtherQuery:
        return QStringLiteral("other-query");
    case ReadingStatus::DeviceError:
        return QStringLiteral("device-error");
    case ReadingStatus::NoReply:
        return QStringLiteral("no-reply");
    case ReadingStatus::Cut:
        return QStringLiteral("cut");
    case ReadingStatus::Busy:
        return QStringLiteral("busy");
    case ReadingStatus::PortError:
        break;
    }
    return QStringLiteral("port-error");
}

Reading parse_reading(const QString& reply_text)
{
    Reading reading;
    reading.text = reply_text;
    // Only line feeds are cut here; other trailing blanks stay in the text.
    while (reading.text.endsWith(u'\n'))
        reading.text.chop(1);
    if (reading.text.trimmed().isEmpty()) {
        reading.status = ReadingStatus::NoReply;
        return reading;
    }
    // The whole reply must be one of these phrases, case included; a phrase inside longer text
    // does not count.
    if (device_errors.contains(reading.text.trimmed())) {
        reading.status = ReadingStatus::DeviceError;
        return reading;
    }
    // One line: a label, a tab, a number in the C locale, and its unit after blanks or right
    // after it when that starts with a sign such as the degree ("0x10" is text, not 0 "x10").
    static const QRegularExpression form(QStringLiteral(
        R"(^([^\t\n]+)\t *([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)((?: +[^\n]*)?|[^\w\s][^\n]*)$)"));
    // For "lht", a tab and "31.5°C" the groups are lht, 31.5 and °C. A second line of text
    // prevents a match.
    const QRegularExpressionMatch match = form.match(reading.text);
    bool number = false;
    const double value = match.hasMatch() ? QLocale::c().toDouble(match.captured(2), &number) : 0;
    // 1e39 fits a double but not a float, so it ends as Unparsed.
    if (!number || std::abs(value) > std::numeric_limits<float>::max()) {
        reading.status = ReadingStatus::Unparsed;
        return reading;
    }
    reading.status = ReadingStatus::Ok;
    reading.label = match.captured(1);
    reading.value = value;
    reading.value_text = match.captured(2);
    reading.unit = match.captured(3).trimmed();
    return reading;
}

// The query "lht?" expects the label lht; one question mark is dropped and case matters. Statuses
// other than Ok pass through unchanged.
Reading parse_query_reading(const QString& query, const QString& reply_text)
{
    Reading reading = parse_reading(reply_text);
    QStringView name(query);
    if (name.endsWith(u'?'))
        name.chop(1);
    if (reading.status == ReadingStatus::Ok && reading.label != name) {
        // Label and text stay, so the reading still shows which query it answers.
        reading.status = ReadingStatus::OtherQuery; // its value is another query's
        reading.value = 0;
        reading.value_text.clear();
        reading.unit.clear();
    }
    return reading;
}

bool same_reading(const Reading& a, const Reading& b)
{
    // 25 and 25.0 with the same unit are equal. If either reading has no value, only the texts
    // count, not the statuses.
    if (a.status == ReadingStatus::Ok && b.status == ReadingStatus::Ok)
        return a.value == b.value && a.unit == b.unit;
    return a.text == b.text;
}

// The unit is ignored and the numbers must be exactly equal: a set text of "25" matches a reading
// of 25.0. Text that is not a number gives false.
bool reads_as_set(const Reading& reading, const QString& set_text)
{
    bool number = false;
    const double set = QLocale::c().toDouble(set_text.trimmed(), &number);
    return reading.status == ReadingStatus::Ok && number && reading.value == set;
}
