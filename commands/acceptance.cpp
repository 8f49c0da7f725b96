/*
 * Turns typed text into a command for the controller and decides whether it may be sent.
 * clean_input asks fate_of about each code point and yields either the command or the refused
 * characters; accept_command then judges an already cleaned command against the catalogue. No
 * state is kept between calls.
 */
#include "commands/acceptance.h"

#include <QChar>

namespace {

enum class Fate { Kept, Dropped, Refused };

// CR, LF and NEL end a line: the request would end early and another would start.
constexpr char32_t next_line = 0x85;

Fate fate_of(char32_t c, bool debug)
{
    // Tested before debug is looked at and before the range that drops 0x80 to 0x9F, which
    // contains NEL, so these three are refused in every mode.
    if (c == u'\r' || c == u'\n' || c == next_line)
        return Fate::Refused;
    if (c < 0x20 || c == 0x7f)
        return debug ? Fate::Kept : Fate::Refused;
    if (c < 0x80)
        return Fate::Kept;
    if (c <= 0x9f)
        return Fate::Dropped;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Other_Format:
        return Fate::Dropped;
    default:
        return Fate::Refused;
    }
}

} // namespace

std::variant<QString, RefusedCharacters> clean_input(const QString& entered, bool debug)
{
    QString command;
    command.reserve(entered.size());
    RefusedCharacters refused;
    for (qsizetype i = 0; i < entered.size(); ++i) {
        // A surrogate pair is one character; a lone surrogate stands for itself.
        char32_t c = entered[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < entered.size() &&
            entered[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(entered[i], entered[i + 1]);
            ++i;
        }
        switch (fate_of(c, debug)) {
        case Fate::Kept:
            command += QChar(char16_t(c)); // ASCII only
            break;
        case Fate::Dropped:
            break;
        case Fate::Refused:
            if (!refused.contains(c))
                refused.append(c);
            break;
        }
    }
    // One refused character discards the whole command: "ab" followed by U+00E9 returns a list
    // holding U+00E9, not "ab".
    if (!refused.isEmpty())
        return refused;
    return command;
}

bool is_recallable(const QString& input)
{
    return !input.isEmpty() && !input.contains(u' ');
}

QString transmitted_line(const QString& input)
{
    return is_recallable(input) ? input : QStringLiteral("-");
}

AcceptanceResult accept_command(const QString& to_send, const CommandCatalogue& catalogue,
                                bool debug)
{
    if (to_send.size() > max_command_length)
        return {};
    // A setting matches anywhere in the input, so with "ab" in the list "xaby" passes; a query
    // must match whole.
    for (const QString& setting : catalogue.settings) {
        if (to_send.contains(setting))
            return {Acceptance::Setting, setting};
    }
    if (catalogue.queries.contains(to_send))
        return {Acceptance::Query, {}};
    if (debug)
        return {Acceptance::Debug, {}};
    return {};
}
