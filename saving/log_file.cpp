#include "saving/log_file.h"

#include "base/messages.h"
#include "commands/character_names.h"
#include "saving/file_writer.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Whether one character survives encoding and decoding unchanged: an encoder may substitute
// a look-alike without reporting it.
bool encodable(QStringView character, QStringConverter::Encoding encoding)
{
    if (character.size() == 1 && character.front().isSurrogate())
        return false; // half of a pair: no character at all
    QStringEncoder encoder(encoding);
    const QByteArray bytes = encoder.encode(character);
    if (encoder.hasError())
        return false;
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == character;
}

QString unencodable_failure(const QString& text, QStringConverter::Encoding encoding)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QStringView character = QStringView(text).mid(i, length);
        if (!encodable(character, encoding)) {
            const char32_t code = length == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                              : char32_t(text.at(i).unicode());
            return message::character_not_encodable(character.toString(), code_point(code));
        }
        i += length;
    }
    return message::text_not_encodable;
}

// The UTF-8 and Latin-1 encoders count every character they cannot write; a code-page
// encoder may put a look-alike in its place unnoticed, so its output is read back.
bool reports_every_loss(QStringConverter::Encoding encoding)
{
#ifdef Q_OS_WIN
    constexpr bool system_is_utf8 = false;
#else
    constexpr bool system_is_utf8 = true; // Qt's system encoding on Unix
#endif
    return encoding == QStringConverter::Utf8 || encoding == QStringConverter::Latin1 ||
           (encoding == QStringConverter::System && system_is_utf8);
}

} // namespace

QString log_text(QString pane_raw_text)
{
    pane_raw_text.replace(QChar::ParagraphSeparator, u'\n');
    if (pane_raw_text.endsWith(u'\n'))
        pane_raw_text.chop(1);
    return pane_raw_text;
}

EncodedLog encode_log(const QString& text, QStringConverter::Encoding encoding,
                      QStringView line_end)
{
    QString lines = text;
    if (line_end != u"\n")
        lines.replace(u'\n', line_end.toString());
    QStringEncoder encoder(encoding);
    EncodedLog log;
    log.bytes = encoder.encode(lines);
    // The encoder holds a final high surrogate back, waiting for its pair, and says nothing.
    const bool pair_left_open = !lines.isEmpty() && lines.back().isHighSurrogate();
    bool lossless = !encoder.hasError() && !pair_left_open;
    if (lossless && !reports_every_loss(encoding)) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
        const QString back = decoder.decode(log.bytes);
        lossless = !decoder.hasError() && back == lines;
    }
    if (!lossless) {
        log.bytes.clear();
        log.failure = unencodable_failure(text, encoding);
    }
    return log;
}

std::optional<QString> write_log_file(const QString& path, const QString& text,
                                      QStringConverter::Encoding encoding, QStringView line_end,
                                      const WriteWatch& watch)
{
    // Encoded before the file is touched, so an unwritable character leaves it as it was.
    const EncodedLog log = encode_log(text, encoding, line_end);
    if (!log.failure.isEmpty())
        return log.failure;
    return write_file(path, log.bytes, watch);
}
