// Decoding and formatting of reply lines, and their trace text. The first byte says whether to
// also format a failed read (bit 0); the rest is a list of lines, each a length byte followed by
// that many bytes (the last one cut short by the end of the input).

#include "base/messages.h"
#include "fuzz_check.h"
#include "serial_link/link_text.h"
#include "serial_link/reply.h"
#include "serial_link/reply_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

QByteArrayList split_lines(const std::uint8_t* data, std::size_t size)
{
    QByteArrayList lines;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        lines.append(QByteArray(reinterpret_cast<const char*>(data + at + 1),
                                static_cast<qsizetype>(length)));
        at += 1 + length;
    }
    return lines;
}

void check_display_text(const QByteArrayList& lines)
{
    const QString text = format_output(lines);
    if (lines.isEmpty()) {
        FUZZ_CHECK(text == message::error_2);
        return;
    }
    // Every byte but the carriage returns, each as the Latin-1 character of its value.
    qsizetype at = 0;
    for (const QByteArray& line : lines) {
        for (const char byte : line) {
            if (byte == '\r')
                continue;
            FUZZ_CHECK(at < text.size());
            FUZZ_CHECK(text[at].unicode() == static_cast<unsigned char>(byte));
            ++at;
        }
    }
    FUZZ_CHECK(at == text.size());
    FUZZ_CHECK(!text.contains(u'\r'));
}

// Reads back the trace text: [b'...', b'...'] with Python's byte string escapes.
std::optional<QByteArrayList> parse_raw_lines(const QString& text)
{
    QByteArrayList lines;
    qsizetype at = 0;
    const auto next_is = [&](QStringView expected) {
        if (!QStringView(text).mid(at).startsWith(expected))
            return false;
        at += expected.size();
        return true;
    };
    if (!next_is(u"["))
        return std::nullopt;
    if (next_is(u"]"))
        return at == text.size() ? std::optional(lines) : std::nullopt;
    for (;;) {
        if (!next_is(u"b'"))
            return std::nullopt;
        QByteArray line;
        for (;;) {
            if (at >= text.size())
                return std::nullopt;
            const QChar c = text[at++];
            if (c == u'\'')
                break;
            if (c != u'\\') {
                line += static_cast<char>(c.unicode());
                continue;
            }
            if (at >= text.size())
                return std::nullopt;
            const QChar escaped = text[at++];
            if (escaped == u'r')
                line += '\r';
            else if (escaped == u'n')
                line += '\n';
            else if (escaped == u't')
                line += '\t';
            else if (escaped == u'\\' || escaped == u'\'')
                line += static_cast<char>(escaped.unicode());
            else if (escaped == u'x' && at + 2 <= text.size()) {
                bool ok = false;
                const uint value = text.mid(at, 2).toUInt(&ok, 16);
                if (!ok)
                    return std::nullopt;
                line += static_cast<char>(value);
                at += 2;
            } else
                return std::nullopt;
        }
        lines.append(line);
        if (next_is(u"]"))
            return at == text.size() ? std::optional(lines) : std::nullopt;
        if (!next_is(u", "))
            return std::nullopt;
    }
}

void check_trace_text(const QByteArrayList& lines)
{
    const QString text = raw_lines_text(lines);
    for (const QChar c : text)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() < 0x7f);
    const std::optional<QByteArrayList> parsed = parse_raw_lines(text);
    FUZZ_CHECK(parsed.has_value());
    FUZZ_CHECK(*parsed == lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && (data[0] & 1u))
        FUZZ_CHECK(format_output({}) == message::error_2);
    const QByteArrayList lines = size > 0 ? split_lines(data + 1, size - 1) : QByteArrayList{};
    check_display_text(lines);
    check_trace_text(lines);
    return 0;
}
