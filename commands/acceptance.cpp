#include "commands/acceptance.h"

QString clean_input(const QString& entered)
{
    QString ascii;
    ascii.reserve(entered.size());
    for (const QChar c : entered) {
        if (c.unicode() <= 127)
            ascii += c;
    }
    return ascii;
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
