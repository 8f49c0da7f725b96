#pragma once

#include "commands/command_list.h"

#include <QList>
#include <QString>

#include <variant>

// The longest input the controller takes, in characters after cleaning, in every mode.
inline constexpr qsizetype max_command_length = 32;

// Characters that stop an input from being sent: their code points, each once, in the order
// of their first appearance.
using RefusedCharacters = QList<char32_t>;

// The entered text made ready for acceptance: the command, with the invisible characters
// outside ASCII dropped (spaces other than ASCII's, format characters, controls above 0x7F);
// or, when the text holds characters that cannot go to the controller as typed, those
// characters. Refused in every mode: any other character outside ASCII (a lone surrogate as
// itself) and CR, LF or NEL (U+0085), which would end the request early and start another. Refused
// outside Debug mode: the other ASCII control characters.
std::variant<QString, RefusedCharacters> clean_input(const QString& entered, bool debug);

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
