#include "alarms/limits_file.h"

#include "base/messages.h"
#include "saving/file_writer.h"
#include "saving/small_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

double in_seconds(std::chrono::milliseconds time)
{
    return static_cast<double>(time.count()) / 1000.0;
}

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
    ObjectReader(const QJsonObject& object, QString file, QString where)
        : object_(object)
        , file_(std::move(file))
        , where_(std::move(where))
    {
    }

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
    std::chrono::milliseconds duration(const QString& key, std::chrono::milliseconds otherwise)
    {
        const std::optional<double> s = number_at(key);
        if (!s)
            return otherwise;
        if (*s < 0) {
            fail(QStringLiteral("%1 is negative").arg(key));
            return otherwise;
        }
        if (*s > limits_duration_max_s) {
            fail(QStringLiteral("%1 is more than %2 s").arg(key).arg(limits_duration_max_s));
            return otherwise;
        }
        return std::chrono::milliseconds(std::llround(*s * 1000));
    }
    QString text(const QString& key)
    {
        const QJsonValue value = object_.value(key);
        if (!value.isString() || value.toString().isEmpty())
            fail(QStringLiteral("%1 is not a query").arg(key));
        return value.toString();
    }
    void fail(const QString& problem)
    {
        if (problem_.isEmpty())
            problem_ = message::limits_refused(file_, where_, problem);
    }
    const QString& problem() const { return problem_; }

private:
    QJsonObject object_;
    QString file_;
    QString where_;
    QString problem_;
};

} // namespace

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
    const auto not_limits = [&name](const QString& why) {
        return LimitsRead{std::nullopt,
                          QStringLiteral("%1 is not a limits file: %2").arg(name, why)};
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
    if (root.value(QStringLiteral("version")).toInt() != limits_version)
        return not_limits(QStringLiteral("its version is not %1").arg(limits_version));

    AlarmSettings settings;
    settings.pairs.clear();
    const QJsonValue limits = root.value(QStringLiteral("limits"));
    if (!limits.isUndefined() && !limits.isObject())
        return not_limits(QStringLiteral("limits is not an object"));
    const QJsonObject limits_by_query = limits.toObject();
    for (auto it = limits_by_query.begin(); it != limits_by_query.end(); ++it) {
        ObjectReader reader(it.value().toObject(), name, it.key());
        if (!it.value().isObject())
            reader.fail(QStringLiteral("its limits are not an object"));
        Limits query_limits;
        for (LimitKind kind : limit_kinds)
            query_limits.set_limit(kind, reader.number_at(limit_kind_key(kind)));
        query_limits.deadband = reader.number_at(QStringLiteral("deadband")).value_or(0);
        query_limits.delay = reader.duration(QStringLiteral("delay_s"), {});
        if (const QString problem = limits_problem(query_limits); !problem.isEmpty())
            reader.fail(problem);
        if (!reader.problem().isEmpty())
            return {std::nullopt, reader.problem()};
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
        const Pair defaults;
        Pair pair;
        pair.set_query = reader.text(QStringLiteral("set"));
        pair.actual_query = reader.text(QStringLiteral("actual"));
        pair.tolerance = reader.number_at(QStringLiteral("tolerance")).value_or(defaults.tolerance);
        if (pair.tolerance < 0)
            reader.fail(QStringLiteral("tolerance is negative"));
        pair.settle_time = reader.duration(QStringLiteral("settle_s"), defaults.settle_time);
        pair.delay = reader.duration(QStringLiteral("delay_s"), defaults.delay);
        if (!reader.problem().isEmpty())
            return {std::nullopt, reader.problem()};
        settings.pairs.push_back(pair);
    }
    return {settings, {}};
}

LimitsRead read_limits_file(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const SmallFile file = read_small_file(path, limits_size_max);
    if (!file.bytes)
        return {std::nullopt, message::not_a_limits_file(shown, file.why)};
    return parse_limits_json(*file.bytes, shown);
}

std::optional<QString> write_limits_file(const QString& path, const AlarmSettings& settings)
{
    return write_file(path, limits_json(settings));
}
