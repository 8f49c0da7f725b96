#pragma once

#include "commands/command_list.h"

#include <QString>

// The longest input the controller takes, in characters after cleaning, in every mode.
inline constexpr qsizetype max_command_length = 32;

// The entered text with every character above code point 127 removed.
QString clean_input(const QString& entered);

// Whether an input is recorded for recall: not empty and without a blank.
bool is_recallable(const QString& input);

// What the Transmitted pane shows for an input: "-" for an empty one or one with a blank.
QString transmitted_line(const QString& input);

// How an input fared against the catalogue.
enum class Acceptance {
    Setting, // contains a setting command
    Query,   // equals a query command
    Debug,   // let through by Debug mode
    Refused,
};

struct AcceptanceResult {
    Acceptance verdict = Acceptance::Refused;
    QString matched; // the setting command that matched, for the trace
};

// Setting fragments first (in catalogue order), then exact queries, then Debug mode; inputs
// longer than max_command_length are always refused.
AcceptanceResult accept_command(const QString& to_send, const CommandCatalogue& catalogue,
                                bool debug);
