#pragma once

#include <QString>
#include <QStringList>

// The controller's command catalogue for one firmware.
struct CommandCatalogue {
    QString fw;                     // firmware tag the catalogue belongs to
    QStringList queries;            // matched exactly, case-sensitively
    QStringList settings;           // setting and action commands, matched anywhere in the input
    QStringList multi_line_queries; // the queries whose reply runs over several lines

    // Every other query answers in exactly one line.
    bool answers_in_one_line(const QString& query) const
    {
        return queries.contains(query) && !multi_line_queries.contains(query);
    }
};

// The one catalogue of the program, built at the first call.
const CommandCatalogue& command_catalogue();

// The settings a snapshot puts back: those with a query of the same name, in the order they
// are set. load, save and store are never sent: they would replace what is restored.
QStringList restored_settings();

// For a setting command ("te=30"): the name it sets, when there is a query of that name to read
// it back with; empty otherwise.
QString setting_name(const QString& command,
                     const CommandCatalogue& catalogue = command_catalogue());

// The setting that switches the laser's emission: a value other than 0 is on.
inline const QString laser_setting = QStringLiteral("ld");
// The query that reads the laser's emission back, and the one of the controller's state.
inline const QString laser_query = QStringLiteral("ld?");
inline const QString state_query = QStringLiteral("state?");

// The controller's answer to a setting it took.
inline const QString setting_taken = QStringLiteral("done");
