/*
 * Builds a snapshot's JSON from exchange outcomes, reads such a file back and compares two of
 * them. Reading works in stages: the bytes, the JSON, the format and version, then each entry,
 * whose reply lines are parsed afresh so that the reading comes from the reply and not from the
 * stored "value" and "unit". The first thing wrong ends the reading with a message and no queries.
 * The comparison works on the resulting lists, which can first be narrowed to chosen queries, and
 * gives tab-separated lines.
 */
#include "send/snapshot.h"

#include "base/messages.h"
#include "commands/character_names.h"
#include "commands/command_list.h"
#include "saving/small_file.h"
#include "send/exchange_report.h"
#include "send/restore.h"
#include "serial_link/exchange_reading.h"
#include "serial_link/reply_text.h"

#include <QJsonDocument>
#include <QJsonValue>

QJsonObject snapshot_entry(const QString& query, const ExchangeOutcome& outcome)
{
    const ReplyLines reply = reply_lines(outcome.lines);
    const Reading reading = exchange_reading(query, outcome);
    QJsonObject entry{
        {QStringLiteral("query"), query},
        {QStringLiteral("reply"), QJsonArray::fromStringList(reply.lines)},
        {QStringLiteral("partial"), reply.partial},
        {QStringLiteral("status"), reading_status_name(reading.status)},
    };
    insert_value(entry, reading);
    return entry;
}

QJsonObject snapshot_document(const QDateTime& time, const QString& port, const QJsonArray& entries)
{
    // The time is converted to UTC, so 14:00 at two hours ahead of UTC is written as
    // 12:00:00.000Z.
    return {
        {QStringLiteral("format"), snapshot_format},
        {QStringLiteral("version"), snapshot_version},
        {QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("port"), port},
        {QStringLiteral("queries"), entries},
    };
}

namespace {

// A JSON value as the file holds it: 30, null, "K".
QString json_text(const QJsonValue& value)
{
    // A JSON document holds an array or object at its top, so the value is wrapped in an array and
    // the two brackets are cut off again: [30] becomes 30.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Why an entry of a snapshot edited by hand disagrees with itself or with the entries before
// it, if it does: its query is to be one line, listed once, and its "value" and "unit", where
// given, what its reply reads.
QString inconsistency(const QList<SnapshotQuery>& before, const QString& query,
                      const QJsonObject& entry, const Reading& reading)
{
    // Whole code points are examined, not UTF-16 halves, so a character outside the basic plane
    // gets its own category. Tabs count as control characters too.
    for (const char32_t c : query.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return QStringLiteral("the query of entry %1 holds a control character, %2")
                .arg(before.size() + 1)
                .arg(code_point(c));
    }
    if (find_query(before, query))
        return QStringLiteral("it lists %1 twice").arg(query);
    // A reply that is no value has null for both.
    const bool is_value = reading.status == ReadingStatus::Ok;
    const QJsonValue value = entry.value(QStringLiteral("value"));
    const QJsonValue unit = entry.value(QStringLiteral("unit"));
    const auto disagreement = [&](const QString& key, const QJsonValue& given) {
        return QStringLiteral("%1 has \"%2\" %3 but its reply reads %4")
            .arg(query, key, json_text(given), reading_shown(&reading));
    };
    // An absent key is undefined and passes, while null is a value that must match. For a reply
    // that reads 30, "value": 30 passes, but 31, the string "30" and null are each refused.
    if (!value.isUndefined() &&
        !(is_value ? value.isDouble() && value.toDouble() == reading.value : value.isNull()))
        return disagreement(QStringLiteral("value"), value);
    if (!unit.isUndefined() &&
        !(is_value ? unit.isString() && unit.toString() == reading.unit : unit.isNull()))
        return disagreement(QStringLiteral("unit"), unit);
    return {};
}

} // namespace

SnapshotFile read_snapshot(const QString& path)
{
    const auto not_one = [&path](const QString& why) {
        return SnapshotFile{std::nullopt, message::not_a_snapshot(path, why)};
    };
    const SmallFile file = read_small_file(path, snapshot_size_max, SmallFileKinds::RegularOrPipe);
    if (!file.bytes)
        return not_one(file.why);
    const QByteArray& bytes = *file.bytes;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return not_one(
            QStringLiteral("no JSON at offset %1 (%2)").arg(error.offset).arg(error.errorString()));
    // A document that is an array gives an empty object here, which the next check refuses.
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != snapshot_format)
        return not_one(QStringLiteral("its \"format\" is not \"%1\"").arg(snapshot_format));
    // A missing version, a string or a fraction such as 1.5 converts to 0, so none of them passes
    // for version 1.
    if (root.value(QStringLiteral("version")).toInt() != snapshot_version)
        return not_one(QStringLiteral("its \"version\" is not %1").arg(snapshot_version));
    if (!root.value(QStringLiteral("queries")).isArray())
        return not_one(QStringLiteral("it has no \"queries\" list"));
    QList<SnapshotQuery> queries;
    for (const QJsonValue& value : root.value(QStringLiteral("queries")).toArray()) {
        // An entry that is no object becomes an empty one and is refused below for its empty
        // query. An empty reply list is accepted.
        const QJsonObject entry = value.toObject();
        const QString query = entry.value(QStringLiteral("query")).toString();
        const QJsonValue reply = entry.value(QStringLiteral("reply"));
        if (query.isEmpty() || !reply.isArray())
            return not_one(
                QStringLiteral("entry %1 has no \"query\" and \"reply\"").arg(queries.size() + 1));
        QStringList lines;
        for (const QJsonValue& line : reply.toArray())
            lines.append(line.toString());
        // The reply is parsed again here, as it was when the snapshot was taken.
        const Reading reading = parse_query_reading(query, lines.join(u'\n'));
        // The list must still hold only the earlier entries here: appending first would make each
        // query its own duplicate and put the entry number in the message one too high.
        if (const QString why = inconsistency(queries, query, entry, reading); !why.isEmpty())
            return not_one(QStringLiteral("it is inconsistent: ") + why);
        queries.append({query, reading});
    }
    // An empty "queries" list gives an empty snapshot, not an error.
    return {queries, {}};
}

// The pointer leads into the caller's list, so it holds only while that list lives and is not
// changed.
const Reading* find_query(const QList<SnapshotQuery>& queries, const QString& query)
{
    for (const SnapshotQuery& entry : queries)
        if (entry.query == query)
            return &entry.reading;
    return nullptr;
}

QString reading_shown(const Reading* reading)
{
    if (!reading)
        return QStringLiteral("(missing)");
    // Everything after the first tab is kept: a text of three fields a, 30 and K loses the a.
    if (reading->status == ReadingStatus::Ok)
        return reading->text.section(u'\t', 1).trimmed(); // as the controller wrote it
    if (reading->status == ReadingStatus::NoReply)
        return QStringLiteral("(no reply)");
    // Tabs become spaces because snapshot_differences separates its columns with them.
    return one_line(reading->text).replace(u'\t', u' ');
}

QStringList compared_queries()
{
    QStringList queries = QStringList{QStringLiteral("version?")} + serial_queries() +
                          QStringList{state_query, QStringLiteral("mState?")};
    for (const QString& name : restored_settings())
        queries.append(name + u'?');
    return queries;
}

// A query asked for but not in the snapshot adds nothing here; it shows as missing only when the
// other snapshot holds it.
QList<SnapshotQuery> only_queries(const QList<SnapshotQuery>& snapshot, const QStringList& queries)
{
    QList<SnapshotQuery> kept;
    for (const SnapshotQuery& entry : snapshot)
        if (queries.contains(entry.query))
            kept.append(entry);
    return kept;
}

QStringList snapshot_differences(const QList<SnapshotQuery>& a, const QList<SnapshotQuery>& b)
{
    QStringList lines;
    // A null reading means that the snapshot lacks the query, which always counts as a difference.
    const auto compare = [&lines](const QString& query, const Reading* in_a, const Reading* in_b) {
        if (in_a && in_b && same_reading(*in_a, *in_b))
            return;
        lines.append(QStringList{query, reading_shown(in_a), reading_shown(in_b)}.join(u'\t'));
    };
    for (const SnapshotQuery& entry : a)
        compare(entry.query, &entry.reading, find_query(b, entry.query));
    // Queries in both lists were compared above, so only those missing from the first are left;
    // without this test a differing query would be told twice.
    for (const SnapshotQuery& entry : b)
        if (!find_query(a, entry.query))
            compare(entry.query, nullptr, &entry.reading);
    return lines;
}
