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
