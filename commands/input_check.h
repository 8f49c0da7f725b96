#pragma once

#include "commands/acceptance.h"
#include "commands/command_list.h"

#include <QString>

#include <variant>

// An input checked as the window's Send checks it: cleaned, then accepted by the catalogue, or
// by Debug mode, within the length limit.
struct InputCheck {
    std::variant<QString, RefusedCharacters> cleaned; // as clean_input gives it
    AcceptanceResult acceptance; // of the cleaned command; Refused when characters were refused
    QString to_send;             // the command to send; empty when the input is refused
    QString refusal; // the operator's message when refused (Not sent, or Error 4), else empty
    bool accepted() const { return refusal.isEmpty(); }
    bool refused_characters() const { return std::holds_alternative<RefusedCharacters>(cleaned); }
};

InputCheck check_input(const QString& entered, bool debug,
                       const CommandCatalogue& catalogue = command_catalogue());
