/*
 * Turns raw input into either a command to send or a refusal message: the text is cleaned first,
 * and only a cleaned string is judged against the catalogue.
 */
#include "commands/input_check.h"

#include "base/messages.h"
#include "commands/character_names.h"

InputCheck check_input(const QString& entered, bool debug, const CommandCatalogue& catalogue)
{
    InputCheck check{clean_input(entered, debug), {}, {}, {}};
    if (const auto* refused = std::get_if<RefusedCharacters>(&check.cleaned)) {
        check.refusal = message::not_sent(character_names(*refused));
        // Must leave here: std::get<QString> below would throw while the variant holds refused
        // characters.
        return check;
    }
    const QString& cleaned = std::get<QString>(check.cleaned);
    check.acceptance = accept_command(cleaned, catalogue, debug);
    // An input that cleaning leaves empty is refused even in Debug mode.
    if (cleaned.isEmpty() || check.acceptance.verdict == Acceptance::Refused)
        check.refusal = message::error_4;
    else
        check.to_send = cleaned;
    return check;
}
