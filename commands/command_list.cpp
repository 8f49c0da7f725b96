/*
 * Holds the fixed command catalogue, the list of settings a snapshot restores, and the lookup that
 * ties a setting command to the query that reads it back.
 */
#include "commands/command_list.h"

const CommandCatalogue& command_catalogue()
{
    static const CommandCatalogue catalogue{
        QStringLiteral("V11AEe"),
        {"version?", "EIGserial?", "LHserial?", "state?", "mState?", "help?", "ld?", "te?", "ts?",
         "tl?", "tm?", "tune?", "f?", "ldtec?", "ldtemp?", "lht?", "cw?", "cwl?"},
        {"ld=", "te=", "ts=", "tl=", "tm=", "tune=", "f=", "cw=", "cwl=", "save", "load", "store"},
        {"state?", "help?"},
    };
    return catalogue;
}

QStringList restored_settings()
{
    return {QStringLiteral("te"),  QStringLiteral("ts"), QStringLiteral("tl"),
            QStringLiteral("tm"),  laser_setting,        QStringLiteral("cw"),
            QStringLiteral("cwl"), QStringLiteral("f"),  QStringLiteral("tune")};
}

QString setting_name(const QString& command, const CommandCatalogue& catalogue)
{
    const qsizetype equals = command.indexOf(u'=');
    // An index of 0, as in "=5", means the name is empty; -1, as in "save", means there is no
    // equals sign.
    if (equals <= 0)
        return {};
    const QString name = command.left(equals).trimmed();
    // "te=30" gives "te" because "te?" is in the catalogue.
    return catalogue.queries.contains(name + u'?') ? name : QString();
}
