/*
 * Turns alarm settings into JSON text and back, and reads and writes that text as a file. Reading
 * goes from the raw bytes through QJsonDocument to the checks of the format and version, then to
 * each query's limits and each pair, and last to a walk over the same bytes for keys given twice.
 * An ObjectReader holds the problem of one entry while its members are read. The first entry with
 * a problem ends the parse with its message and no settings, so a caller gets a whole set or
 * nothing.
 */
#include "alarms/limits_file.h"

#include "base/messages.h"
#include "commands/command_list.h"
#include "saving/file_writer.h"
#include "saving/small_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <set>

namespace {

// A name is shown in an error up to this length: a file may hold one of any length, and an
// error is a line of the dialog.
constexpr qsizetype shown_name_length = 32;

// Counts UTF-16 units, as QString does: a name of 32 is shown whole, one of 40 as its first 32 and
// an ellipsis.
QString shown_name(const QString& name)
{
    if (name.size() <= shown_name_length)
        return name;
    qsizetype cut = shown_name_length;
    // A character outside the basic plane takes two units. When the cut falls between them, the
    // first half goes too, leaving 31 units instead of an unpaired surrogate.
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut) + QStringLiteral("…");
}

bool is_query(const QString& name)
{
    return command_catalogue().queries.contains(name);
}

// A key given twice in one object, which QJsonDocument takes silently, the last one winning.
struct RepeatedKey {
    // The members the object lies in, from the document's top: "limits", "ldtemp?"; an item of
    // a list by its index from 0.
    QStringList path;
    QString key;
};

// Walks a document that QJsonDocument has read, and so is well formed, for the first key that
// an object holds twice. Keys are compared as JSON reads them, escapes undone. Each step takes
// at least one byte, so that the walk ends whatever it is given.
class RepeatedKeyFinder {
public:
    // Keeps a reference, not a copy: the bytes must outlive the finder.
    explicit RepeatedKeyFinder(const QByteArray& json)
        : json_(json)
    {
    }

    // Good for one call, as path_ and found_ are not reset. The first key in text order wins:
    // {"a":1,"b":{"c":1,"c":2},"a":3} gives c with the path "b", not a.
    std::optional<RepeatedKey> find()
    {
        if (json_.startsWith("\xEF\xBB\xBF")) // a byte order mark, which QJsonDocument skips
            at_ = 3;
        value();
        return found_;
    }

private:
    // Also false once a key is found, which makes the loops of all the enclosing objects and lists
    // wind down without reading further.
    bool more() const { return !found_ && at_ < json_.size(); }
    // Needs at_ inside the text, so callers test more() or the size first.
    char next() const { return json_.at(at_); }
    void skip_space()
    {
        while (at_ < json_.size() && QByteArrayView(" \t\n\r").contains(next()))
            ++at_;
    }
    // Reads one value of any kind and leaves at_ behind it. Objects and lists recurse through
    // here. QJsonDocument refuses documents nested too deeply, which bounds the recursion as long
    // as it has read the text first.
    void value()
    {
        skip_space();
        if (!more())
            return;
        if (next() == '{')
            return object();
        if (next() == '[')
            return list();
        if (next() == '"') {
            string();
            return;
        }
        // A number, true, false or null.
        do
            ++at_;
        while (more() && !QByteArrayView(",]} \t\n\r").contains(next()));
    }
    void object()
    {
        ++at_;
        // One set for each object, so the same key in two different objects, such as "deadband"
        // under two queries, is no repeat.
        std::set<QString> keys;
        for (skip_space(); more() && next() != '}'; skip_space()) {
            if (next() == ',') {
                ++at_;
                continue;
            }
            const QString key = string();
            if (!keys.insert(key).second) {
                // The path is copied here, before the callers take their own steps off path_
                // again.
                found_ = RepeatedKey{path_, key};
                return;
            }
            skip_space();
            if (more() && next() == ':')
                ++at_;
            // The key is on the path only while its value is read, so path_ names the enclosing
            // members at any moment.
            path_.append(key);
            value();
            path_.removeLast();
        }
        ++at_;
    }
    // The comma is taken in the same pass as the item after it, unlike in object(), so that index
    // counts items and not commas: in [{}, {}] the second object has the path "1".
    void list()
    {
        ++at_;
        for (qsizetype index = 0; (skip_space(), more()) && next() != ']'; ++index) {
            if (next() == ',')
                ++at_;
            path_.append(QString::number(index));
            value();
            path_.removeLast();
        }
        ++at_;
    }
    // At a quote: the string's text, up to and past its closing quote.
    QString string()
    {
        QString text;
        // Start of the stretch not yet copied to the text; at_ runs ahead of it to the next escape
        // or the closing quote.
        qsizetype run = ++at_;
        // Decodes a whole stretch at once. A stretch ends only at a quote or a backslash, which
        // are single bytes in UTF-8, so no character of several bytes is split.
        const auto take_run = [&] { text += QString::fromUtf8(json_.sliced(run, at_ - run)); };
        while (at_ < json_.size() && next() != '"') {
            if (next() != '\\') {
                ++at_;
                continue;
            }
            take_run();
            // The fallback and the std::min calls below keep the reads inside the text should it
            // end within an escape.
            const char escaped = at_ + 1 < json_.size() ? json_.at(at_ + 1) : '"';
            at_ = std::min(at_ + 2, json_.size());
            if (escaped == 'u') {
                text += QChar(json_.mid(at_, 4).toUShort(nullptr, 16));
                at_ = std::min(at_ + 4, json_.size());
            } else {
                // The two strings match by position: 'n' is at 2 in the first, and the line feed
                // at 2 in the second. A quote, a backslash or a slash is not listed and stands for
                // itself.
                static constexpr QByteArrayView escapes("bfnrt"), meant("\b\f\n\r\t");
                const qsizetype which = escapes.indexOf(escaped);
                text += QLatin1Char(which >= 0 ? meant.at(which) : escaped);
            }
            run = at_;
        }
        take_run();
        ++at_;
        return text;
    }

    const QByteArray& json_;
    qsizetype at_ = 0;
    // The keys and list indexes from the top down to the value being read.
    QStringList path_;
    std::optional<RepeatedKey> found_;
};

// 2500 ms gives 2.5; ObjectReader::duration is the way back.
double in_seconds(std::chrono::milliseconds time)
{
    return static_cast<double>(time.count()) / 1000.0;
}

// A limit that is not set gets no member, which number_at reads back as no limit. The deadband and
// the delay are written even when zero.
QJsonObject limits_object(const Limits& limits)
{
    QJsonObject object;
    for (LimitKind kind : limit_kinds)
        if (const auto value = limits.limit(kind))
            object.insert(limit_kind_key(kind), *value);
    object.insert(QStringLiteral("deadband"), limits.deadband);
    object.insert(QStringLiteral("delay_s"), in_seconds(limits.delay));
    return object;
}

QJsonObject pair_object(const Pair& pair)
{
    return {{QStringLiteral("set"), pair.set_query},
            {QStringLiteral("actual"), pair.actual_query},
            {QStringLiteral("tolerance"), pair.tolerance},
            {QStringLiteral("settle_s"), in_seconds(pair.settle_time)},
            {QStringLiteral("delay_s"), in_seconds(pair.delay)}};
}

// Reads the members of one object, each checked; the first problem found is kept.
class ObjectReader {
public:
    // The object is copied, so a temporary from toObject() may be passed. The place is kept at
    // full length and shortened only in the message.
    ObjectReader(const QJsonObject& object, QString file, QString where)
        : object_(object)
        , file_(std::move(file))
        , where_(std::move(where))
    {
    }

    // An absent member and a null one are the same here: nothing is returned, and it is a problem
    // only if required. A value of another type, such as the string "5", is a problem either way.
    std::optional<double> number_at(const QString& key, bool required = false)
    {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined() || value.isNull()) {
            if (required)
                fail(QStringLiteral("%1 is missing").arg(key));
            return std::nullopt;
        }
        if (!value.isDouble() || !std::isfinite(value.toDouble())) {
            fail(QStringLiteral("%1 is not a number").arg(key));
            return std::nullopt;
        }
        return value.toDouble();
    }
    // The fallback is returned for a refused value as well as for an absent one, so the result
    // counts only if problem() is still empty.
    std::chrono::milliseconds duration(const QString& key, std::chrono::milliseconds otherwise)
    {
        const std::optional<double> s = number_at(key);
        if (!s)
            return otherwise;
        if (*s < 0) {
            fail(QStringLiteral("%1 is negative").arg(key));
            return otherwise;
        }
        // Tested before the conversion, so that the product below stays at or under 86,400,000 and
        // fits the integer.
        if (*s > limits_duration_max_s) {
            fail(QStringLiteral("%1 is more than %2 s").arg(key).arg(limits_duration_max_s));
            return otherwise;
        }
        // Rounded, because a decimal fraction is seldom exact in binary: 1.005 * 1000 falls just
        // short of 1005 and would be cut to 1004.
        return std::chrono::milliseconds(std::llround(*s * 1000));
    }
    // Unlike a number or a duration, a query has no fallback: an absent one is a problem. The text
    // is returned even when refused, so look at problem() before using it.
    QString query(const QString& key)
    {
        const QJsonValue value = object_.value(key);
        if (!value.isString() || value.toString().isEmpty())
            fail(QStringLiteral("%1 is not a query").arg(key));
        else if (!is_query(value.toString()))
            fail(QStringLiteral("%1 %2 is not one of the controller's queries")
                     .arg(key, shown_name(value.toString())));
        return value.toString();
    }
    // Later calls change nothing, so callers may run all their checks and look at problem() once;
    // the order of the checks decides which message is shown.
    void fail(const QString& problem)
    {
        if (problem_.isEmpty())
            problem_ = message::limits_refused(file_, shown_name(where_), problem);
    }
    const QString& problem() const { return problem_; }

private:
    QJsonObject object_;
    QString file_;
    QString where_;
    QString problem_;
};

// The key given twice, told where the reader tells the problems of what holds it: the file, a
// query's limits, a pair, or a member the reader passes over.
QString repeated_key_error(const RepeatedKey& repeated, const QString& file)
{
    const QStringList& path = repeated.path;
    const QString key = shown_name(repeated.key);
    // An empty path means the document's own object, as with "version" given twice.
    if (path.isEmpty())
        return message::not_a_limits_file(file, QStringLiteral("%1 is given twice").arg(key));
    // The repeated key is itself a query here, so it is named as the place.
    if (path == QStringList{QStringLiteral("limits")})
        return message::limits_refused(file, key, QStringLiteral("its limits are given twice"));
    // For the path "limits", "ldtemp?" the place is the query. For "pairs", "0" it is "pair 1",
    // the numbering from 1 that the parser uses. Otherwise it is the top member.
    QString where = shown_name(path.at(0));
    if (path.size() > 1 && path.at(0) == QStringLiteral("limits"))
        where = shown_name(path.at(1));
    else if (path.size() > 1 && path.at(0) == QStringLiteral("pairs"))
        where = QStringLiteral("pair %1").arg(path.at(1).toLongLong() + 1);
    return message::limits_refused(file, where, QStringLiteral("%1 is given twice").arg(key));
}

} // namespace

// The pairs keep their order. An empty list of them is written as an empty array, which reads back
// as no pairs rather than as the default one.
QByteArray limits_json(const AlarmSettings& settings)
{
    QJsonObject limits;
    for (const auto& [query, query_limits] : settings.limits)
        limits.insert(query, limits_object(query_limits));
    QJsonArray pairs;
    for (const Pair& pair : settings.pairs)
        pairs.append(pair_object(pair));
    const QJsonObject document{{QStringLiteral("format"), limits_format},
                               {QStringLiteral("version"), limits_version},
                               {QStringLiteral("limits"), limits},
                               {QStringLiteral("pairs"), pairs}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

LimitsRead parse_limits_json(const QByteArray& json, const QString& name)
{
    // For problems of the document as a whole; those of one query or pair go through an
    // ObjectReader, which names the place.
    const auto not_limits = [&name](const QString& why) {
        return LimitsRead{std::nullopt, message::not_a_limits_file(name, why)};
    };
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse_error);
    if (parse_error.error != QJsonParseError::NoError)
        return not_limits(QStringLiteral("%1 at character %2")
                              .arg(parse_error.errorString())
                              .arg(parse_error.offset));
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != limits_format)
        return not_limits(QStringLiteral("its format is not \"%1\"").arg(limits_format));
    // toInt() gives 0 for an absent version, a string or a fraction such as 1.5, so these are
    // refused too.
    if (root.value(QStringLiteral("version")).toInt() != limits_version)
        return not_limits(QStringLiteral("its version is not %1").arg(limits_version));

    AlarmSettings settings;
    // AlarmSettings starts with one default pair; without this, a file would gain a pair it does
    // not hold.
    settings.pairs.clear();
    const QJsonValue limits = root.value(QStringLiteral("limits"));
    // The member may be left out, but null is refused, unlike null for a single limit.
    if (!limits.isUndefined() && !limits.isObject())
        return not_limits(QStringLiteral("limits is not an object"));
    const QJsonObject limits_by_query = limits.toObject();
    for (auto it = limits_by_query.begin(); it != limits_by_query.end(); ++it) {
        // toObject() gives an empty object for any other type, which would read as a query without
        // limits; the isObject() test below is what refuses it.
        ObjectReader reader(it.value().toObject(), name, it.key());
        if (!is_query(it.key()))
            reader.fail(QStringLiteral("it is not one of the controller's queries"));
        if (!it.value().isObject())
            reader.fail(QStringLiteral("its limits are not an object"));
        Limits query_limits;
        for (LimitKind kind : limit_kinds)
            query_limits.set_limit(kind, reader.number_at(limit_kind_key(kind)));
        query_limits.deadband = reader.number_at(QStringLiteral("deadband")).value_or(0);
        query_limits.delay = reader.duration(QStringLiteral("delay_s"), {});
        // Checks the limits against each other, once all are read. After an earlier problem its
        // answer is dropped by fail().
        if (const QString problem = limits_problem(query_limits); !problem.isEmpty())
            reader.fail(problem);
        if (!reader.problem().isEmpty())
            return {std::nullopt, reader.problem()};
        // An entry with only a deadband or a delay is checked and then left out, which keeps the
        // rule that a query without limits is absent from the map.
        if (query_limits.any())
            settings.limits.emplace(it.key(), query_limits);
    }
    const QJsonValue pairs = root.value(QStringLiteral("pairs"));
    if (!pairs.isUndefined() && !pairs.isArray())
        return not_limits(QStringLiteral("pairs is not a list"));
    const QJsonArray pair_list = pairs.toArray();
    for (qsizetype i = 0; i < pair_list.size(); ++i) {
        ObjectReader reader(pair_list[i].toObject(), name, QStringLiteral("pair %1").arg(i + 1));
        if (!pair_list[i].isObject())
            reader.fail(QStringLiteral("it is not an object"));
        // Absent numbers take the values of a default Pair, so those are given in one place; the
        // two queries must be in the file.
        const Pair defaults;
        Pair pair;
        pair.set_query = reader.query(QStringLiteral("set"));
        pair.actual_query = reader.query(QStringLiteral("actual"));
        pair.tolerance = reader.number_at(QStringLiteral("tolerance")).value_or(defaults.tolerance);
        // No difference is within a negative tolerance, so such a pair could never settle. Zero is
        // allowed and asks for equal values.
        if (pair.tolerance < 0)
            reader.fail(QStringLiteral("tolerance is negative"));
        pair.settle_time = reader.duration(QStringLiteral("settle_s"), defaults.settle_time);
        pair.delay = reader.duration(QStringLiteral("delay_s"), defaults.delay);
        if (!reader.problem().isEmpty())
            return {std::nullopt, reader.problem()};
        settings.pairs.push_back(pair);
    }
    // Comes last because the walk needs text that QJsonDocument has accepted. The values above
    // hold only the last of two equal keys, so the settings must not be returned before this test.
    if (const std::optional<RepeatedKey> repeated = RepeatedKeyFinder(json).find())
        return {std::nullopt, repeated_key_error(*repeated, name)};
    return {settings, {}};
}

// A file that cannot be read and one with the wrong content both come back as LimitsRead errors,
// with the path in the platform's own form.
LimitsRead read_limits_file(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const SmallFile file = read_small_file(path, limits_size_max, SmallFileKinds::Regular);
    if (!file.bytes)
        return {std::nullopt, message::not_a_limits_file(shown, file.why)};
    return parse_limits_json(*file.bytes, shown);
}

std::optional<QString> write_limits_file(const QString& path, const AlarmSettings& settings)
{
    return write_file(path, limits_json(settings));
}
