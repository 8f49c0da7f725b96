#pragma once

#include <QString>
#include <QStringList>

// The controller's command catalogue for one firmware.
struct CommandCatalogue {
    QString fw;           // firmware tag the catalogue belongs to
    QStringList queries;  // matched exactly, case-sensitively
    QStringList settings; // setting and action commands, matched anywhere in the input
};

// A fresh copy of the catalogue at every call.
CommandCatalogue command_catalogue();
