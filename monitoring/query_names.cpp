/*
 * Finds the name to show for a query: the operator's entry in QSettings first, then a built-in
 * table, then the query text itself. Reading and storing share one key form and one trimming rule,
 * so a stored name comes back as it was bounded. Two predicates beside it sort queries by how long
 * their values hold.
 */
#include "monitoring/query_names.h"

#include "commands/command_list.h"

#include <QSettings>

#include <map>

namespace {

const QString settings_group = QStringLiteral("monitor/readout_names");

// Trimmed and cut to the longest name, never within a character of two code units.
QString bounded_name(const QString& name)
{
    QString bounded = name.trimmed();
    if (bounded.size() <= readout_name_length_max)
        return bounded;
    // Index 64 exists here because the name is longer than 64 units. A low surrogate there has its
    // high half at 63, so the cut moves to 63 and drops the whole character.
    const bool pair_cut = bounded.at(readout_name_length_max).isLowSurrogate();
    bounded.truncate(readout_name_length_max - (pair_cut ? 1 : 0));
    // The cut can leave a space at the end, so the name is trimmed once more.
    return bounded.trimmed();
}

} // namespace

QString default_query_name(const QString& query)
{
    static const std::map<QString, QString> names{
        {QStringLiteral("version?"), QStringLiteral("Firmware version")},
        {QStringLiteral("EIGserial?"), QStringLiteral("Controller serial number")},
        {QStringLiteral("LHserial?"), QStringLiteral("Laser head serial number")},
        {state_query, QStringLiteral("Controller state")},
        {QStringLiteral("mState?"), QStringLiteral("State flags")},
        {QStringLiteral("help?"), QStringLiteral("Help")},
        {laser_query, QStringLiteral("Laser diode")},
        {QStringLiteral("te?"), QStringLiteral("Set temperature")},
        {QStringLiteral("ts?"), QStringLiteral("Set temperature S")},
        {QStringLiteral("tl?"), QStringLiteral("Set temperature L")},
        {QStringLiteral("tm?"), QStringLiteral("Set temperature M")},
        {QStringLiteral("tune?"), QStringLiteral("Tuning")},
        {QStringLiteral("f?"), QStringLiteral("Repetition rate")},
        {QStringLiteral("ldtec?"), QStringLiteral("Diode cooler temperature")},
        {QStringLiteral("ldtemp?"), QStringLiteral("Diode temperature")},
        {QStringLiteral("lht?"), QStringLiteral("Head temperature")},
        {QStringLiteral("cw?"), QStringLiteral("CW mode")},
        {QStringLiteral("cwl?"), QStringLiteral("CW level")},
    };
    const auto found = names.find(query);
    return found == names.end() ? query : found->second;
}

bool is_state_query(const QString& query)
{
    return query == laser_query || query == QStringLiteral("cw?");
}

bool holds_until_next_reading(const QString& query)
{
    // The settings are looked up without the question mark: "te?" is sought as "te".
    return is_state_query(query) ||
           (query.endsWith(u'?') && restored_settings().contains(query.chopped(1)));
}

QString QueryNames::name(const QString& query) const
{
    // An absent key reads as an empty string, which leads to the default name.
    const QString kept = bounded_name(QSettings().value(settings_group + u'/' + query).toString());
    return kept.isEmpty() ? default_query_name(query) : kept;
}

void QueryNames::rename(const QString& query, const QString& name)
{
    QSettings settings;
    const QString key = settings_group + u'/' + query;
    const QString bounded = bounded_name(name);
    // A name equal to the default is not stored, so such a readout follows the table if its entry
    // changes.
    if (bounded.isEmpty() || bounded == default_query_name(query))
        settings.remove(key);
    else
        settings.setValue(key, bounded);
}
