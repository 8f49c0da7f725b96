#pragma once

#include <QString>
#include <QStringList>

// The controller's command catalogue for one firmware.
struct CommandCatalogue {
    QString fw;           // firmware tag the catalogue belongs to
    QStringList queries;  // matched exactly, case-sensitively
    QStringList settings; // setting and action commands, matched anywhere in the input
    QStringList multi_line_queries; // the queries whose reply runs over several lines

    // Every other query answers in exactly one line.
    bool answers_in_one_line(const QString& query) const
    {
        return queries.contains(query) && !multi_line_queries.contains(query);
    }
};

// The one catalogue of the program, built at the first call.
const CommandCatalogue& command_catalogue();
