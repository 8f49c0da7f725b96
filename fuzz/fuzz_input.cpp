// Input cleaning and acceptance over any text the entry could hold. The first byte chooses
// Debug mode (bit 0) and how the rest becomes text (bits 1-2): UTF-8, UTF-16 little or big
// endian code units (lone surrogates included), or Latin-1.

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

void check_cleaning(const QString& entered, const QString& cleaned)
{
    FUZZ_CHECK(cleaned.size() <= entered.size());
    // Exactly the ASCII characters of the entry, in their order.
    qsizetype kept = 0;
    for (const QChar c : entered) {
        if (c.unicode() > 127)
            continue;
        FUZZ_CHECK(kept < cleaned.size() && cleaned[kept] == c);
        ++kept;
    }
    FUZZ_CHECK(kept == cleaned.size());
    FUZZ_CHECK(clean_input(cleaned) == cleaned);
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

    const QString cleaned = clean_input(entered);
    check_cleaning(entered, cleaned);
    check_recall(cleaned);
    check_acceptance(cleaned, catalogue, debug);
    // The console always cleans first, but acceptance must hold for any text.
    check_acceptance(entered, catalogue, debug);
    return 0;
}
