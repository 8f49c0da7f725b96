#include "commands/command_list.h"

CommandCatalogue command_catalogue()
{
    return {
        QStringLiteral("V11AEe"),
        {"version?", "EIGserial?", "LHserial?", "state?", "mState?", "help?", "ld?", "te?", "ts?",
         "tl?", "tm?", "tune?", "f?", "ldtec?", "ldtemp?", "lht?", "cw?", "cwl?"},
        {"ld=", "te=", "ts=", "tl=", "tm=", "tune=", "f=", "cw=", "cwl=", "save", "load", "store"},
    };
}
