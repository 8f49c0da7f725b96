/*
 * Judges the laser's lamp from the latest reading, giving a reason whenever it can say neither on
 * nor off, and flattens a reply of several lines into one.
 */
#include "monitoring/laser_lamp.h"

#include "monitoring/reading_text.h"

#include <QStringList>

QString LaserLamp::description() const
{
    switch (state) {
    case LaserState::On:
        return QStringLiteral("on");
    case LaserState::Off:
        return QStringLiteral("off");
    case LaserState::Unknown:
        break;
    }
    return QStringLiteral("unknown: ") + reason;
}

// The checks run from the most basic reason to the most specific, and the first that applies is
// told: a failed reading that is also stale shows its failure.
LaserLamp laser_lamp(bool polled, const std::optional<Reading>& latest, bool stale)
{
    if (!polled)
        return {LaserState::Unknown, QStringLiteral("not polled")};
    if (!latest)
        return {LaserState::Unknown, QStringLiteral("no reading yet")};
    if (const QString failure = failure_text(*latest); !failure.isEmpty())
        return {LaserState::Unknown, failure};
    if (stale)
        return {LaserState::Unknown, QStringLiteral("no current reading")};
    // Only a bare 1 or 0 counts. A 1 with a unit, or a value of 2, ends as an unexpected reply.
    if (latest->status == ReadingStatus::Ok && latest->unit.isEmpty()) {
        if (latest->value == 1)
            return {LaserState::On, {}};
        if (latest->value == 0)
            return {LaserState::Off, {}};
    }
    return {LaserState::Unknown, QStringLiteral("unexpected reply: ") + readout_line(latest->text)};
}

QString state_line(const Reading& reading)
{
    if (const QString failure = failure_text(reading); !failure.isEmpty())
        return failure;
    QStringList lines;
    for (const QString& line : reading.text.split(u'\n', Qt::SkipEmptyParts)) {
        // Only the first tab parts name from value; a line without one is kept whole.
        const qsizetype tab = line.indexOf(u'\t');
        lines.append(tab < 0 ? line.trimmed()
                             : line.left(tab).trimmed() + QStringLiteral(": ") +
                                   line.mid(tab + 1).trimmed());
    }
    return readout_line(lines.join(QStringLiteral("   ")));
}
