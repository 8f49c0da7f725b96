// Input cleaning, the refusal message and acceptance over any text the entry could hold. The
// first byte chooses Debug mode (bit 0) and how the rest becomes text (bits 1-2): UTF-8, UTF-16
// little or big endian code units (lone surrogates included), or Latin-1.

#include "base/messages.h"
#include "commands/character_names.h"
#include "commands/acceptance.h"
#include "commands/command_list.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

namespace {

QString utf16_units(const std::uint8_t* data, std::size_t size, bool big_endian)
{
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto high = big_endian ? data[i] : data[i + 1];
        const auto low = big_endian ? data[i + 1] : data[i];
        text += QChar(static_cast<char16_t>(high << 8 | low));
    }
    return text;
}

QString decode(const std::uint8_t* data, std::size_t size, unsigned encoding)
{
    const auto bytes = reinterpret_cast<const char*>(data);
    const auto length = static_cast<qsizetype>(size);
    switch (encoding) {
    case 0:
        return QString::fromUtf8(bytes, length);
    case 1:
        return utf16_units(data, size, false);
    case 2:
        return utf16_units(data, size, true);
    default:
        return QString::fromLatin1(bytes, length);
    }
}

// The text's characters: a surrogate pair as one, a lone surrogate as itself.
QList<char32_t> characters_of(const QString& text)
{
    QList<char32_t> characters;
    const QChar* unit = text.constData();
    const QChar* const end = unit + text.size();
    while (unit != end) {
        if (unit->isHighSurrogate() && unit + 1 != end && unit[1].isLowSurrogate()) {
            characters.append(QChar::surrogateToUcs4(unit[0], unit[1]));
            unit += 2;
        } else {
            characters.append(unit->unicode());
            ++unit;
        }
    }
    return characters;
}

bool is_invisible_outside_ascii(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return c >= 0x80 &&
           (c <= 0x9f || category == QChar::Separator_Space || category == QChar::Other_Format);
}

bool cannot_be_sent(char32_t c, bool debug)
{
    if (c == u'\r' || c == u'\n' || c == 0x85) // line ends
        return true;
    if (c < 0x80)
        return !debug && (c < 0x20 || c == 0x7f);
    return !is_invisible_outside_ascii(c);
}

void check_cleaning(const QString& entered, bool debug,
                    const std::variant<QString, RefusedCharacters>& cleaned)
{
    const QList<char32_t> characters = characters_of(entered);
    if (const auto* command = std::get_if<QString>(&cleaned)) {
        // Nothing that cannot be sent, and the command is the entry's ASCII, in its order.
        QString ascii;
        for (const char32_t c : characters) {
            FUZZ_CHECK(!cannot_be_sent(c, debug));
            if (c < 0x80)
                ascii += QChar(char16_t(c));
        }
        FUZZ_CHECK(*command == ascii);
        FUZZ_CHECK(!command->contains(u'\r') && !command->contains(u'\n'));
        FUZZ_CHECK(clean_input(*command, debug) == cleaned);
        // What passes outside Debug mode passes in it, unchanged.
        if (!debug)
            FUZZ_CHECK(clean_input(entered, true) == cleaned);
        return;
    }
    // Every character that cannot be sent, each once, in the order of first appearance.
    const RefusedCharacters& refused = std::get<RefusedCharacters>(cleaned);
    RefusedCharacters expected;
    for (const char32_t c : characters) {
        if (cannot_be_sent(c, debug) && !expected.contains(c))
            expected.append(c);
    }
    FUZZ_CHECK(!refused.isEmpty());
    FUZZ_CHECK(refused == expected);
    // Refused in Debug mode means refused outside it too.
    if (debug)
        FUZZ_CHECK(std::holds_alternative<RefusedCharacters>(clean_input(entered, false)));
}

// The refusal names every character, in order, by its code, alone or after the character in
// quotes; and it carries none of the controls, line breaks or invisible characters it names.
void check_refusal_message(const RefusedCharacters& refused)
{
    const QString text = message::not_sent(character_names(refused));
    const QString begin = QStringLiteral("Not sent: ");
    const QString end =
        QStringLiteral(" cannot be sent to the controller. Type the command in plain ASCII.\n");
    FUZZ_CHECK(text.startsWith(begin) && text.endsWith(end));
    const QStringList names = text.sliced(begin.size(), text.size() - begin.size() - end.size())
                                  .split(QStringLiteral(", "));
    FUZZ_CHECK(names.size() == refused.size());
    for (qsizetype i = 0; i < refused.size(); ++i) {
        const char32_t c = refused[i];
        const QString code = code_point(c);
        FUZZ_CHECK(code.size() >= 6 && code == code.toUpper());
        FUZZ_CHECK(names[i] == code || names[i] == u'"' + QString::fromUcs4(&c, 1) +
                                                       QStringLiteral("\" (") + code + u')');
    }
    for (const char32_t c : characters_of(text.chopped(1))) {
        FUZZ_CHECK(c >= 0x20 && c != 0x7f);
        switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            FUZZ_CHECK(false);
            break;
        case QChar::Separator_Space:
            FUZZ_CHECK(c == u' ');
            break;
        default:
            break;
        }
    }
}

void check_recall(const QString& input)
{
    const bool recallable = is_recallable(input);
    FUZZ_CHECK(recallable == (!input.isEmpty() && !input.contains(u' ')));
    FUZZ_CHECK(transmitted_line(input) == (recallable ? input : QStringLiteral("-")));
}

bool contains_a_setting(const QString& text, const CommandCatalogue& catalogue,
                        qsizetype before = -1)
{
    const qsizetype end = before < 0 ? catalogue.settings.size() : before;
    for (qsizetype i = 0; i < end; ++i) {
        if (text.contains(catalogue.settings[i]))
            return true;
    }
    return false;
}

void check_acceptance(const QString& text, const CommandCatalogue& catalogue, bool debug)
{
    const AcceptanceResult result = accept_command(text, catalogue, debug);
    const bool too_long = text.size() > max_command_length;
    if (result.verdict != Acceptance::Refused)
        FUZZ_CHECK(!too_long);
    if (result.verdict != Acceptance::Setting)
        FUZZ_CHECK(result.matched.isEmpty());
    switch (result.verdict) {
    case Acceptance::Setting: {
        // The first fragment in catalogue order that the input contains.
        const qsizetype index = catalogue.settings.indexOf(result.matched);
        FUZZ_CHECK(index >= 0);
        FUZZ_CHECK(text.contains(result.matched));
        FUZZ_CHECK(!contains_a_setting(text, catalogue, index));
        break;
    }
    case Acceptance::Query:
        FUZZ_CHECK(catalogue.queries.contains(text));
        FUZZ_CHECK(!contains_a_setting(text, catalogue));
        break;
    case Acceptance::Debug:
        FUZZ_CHECK(debug);
        FUZZ_CHECK(!catalogue.queries.contains(text));
        FUZZ_CHECK(!contains_a_setting(text, catalogue));
        break;
    case Acceptance::Refused:
        FUZZ_CHECK(too_long || (!debug && !catalogue.queries.contains(text) &&
                                !contains_a_setting(text, catalogue)));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CommandCatalogue catalogue = command_catalogue();
    const unsigned flags = size > 0 ? data[0] : 0;
    const bool debug = flags & 1u;
    const QString entered = size > 0 ? decode(data + 1, size - 1, (flags >> 1) & 3u) : QString();

    const std::variant<QString, RefusedCharacters> cleaned = clean_input(entered, debug);
    check_cleaning(entered, debug, cleaned);
    if (const auto* command = std::get_if<QString>(&cleaned)) {
        check_recall(*command);
        check_acceptance(*command, catalogue, debug);
    } else {
        check_refusal_message(std::get<RefusedCharacters>(cleaned));
    }
    // A refused input is recorded as typed; acceptance must hold for any text.
    check_recall(entered);
    check_acceptance(entered, catalogue, debug);
    return 0;
}
