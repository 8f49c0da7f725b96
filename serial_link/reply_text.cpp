/*
 * Turns the raw byte pieces of a reply into text for display, for reading line by line and for the
 * trace. format_output joins and decodes the pieces, reply_lines splits that same text at its line
 * feeds, and raw_lines_text keeps the pieces apart and escapes their bytes instead.
 */
#include "serial_link/reply_text.h"

#include "base/messages.h"

QString format_output(const QByteArrayList& receive)
{
    if (receive.isEmpty())
        return message::error_2;
    QString text = QString::fromLatin1(receive.join());
    text.remove(u'\r');
    return text;
}

ReplyLines reply_lines(const QByteArrayList& raw_lines)
{
    ReplyLines reply;
    // Must come before format_output, whose Error 2 text for an empty list would otherwise pass
    // for a line of the reply.
    if (raw_lines.isEmpty())
        return reply;
    const QString text = format_output(raw_lines);
    reply.lines = text.split(u'\n');
    // A closing line feed leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", and
    // the "" is no line.
    if (text.endsWith(u'\n'))
        reply.lines.removeLast();
    else
        reply.partial = true;
    return reply;
}

QString one_line(const QString& text)
{
    QString line = text.trimmed();
    line.replace(u'\n', u' ');
    return line;
}

QString raw_lines_text(const QByteArrayList& lines)
{
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += QStringLiteral("b'");
        for (const char byte : lines[i]) {
            const auto c = static_cast<unsigned char>(byte);
            switch (c) {
            case '\r':
                text += QStringLiteral("\\r");
                break;
            case '\n':
                text += QStringLiteral("\\n");
                break;
            case '\t':
                text += QStringLiteral("\\t");
                break;
            case '\\':
                text += QStringLiteral("\\\\");
                break;
            case '\'':
                text += QStringLiteral("\\'");
                break;
            default:
                // Tested on the unsigned value: byte 0xB0 is written \xb0, where a signed char
                // would be negative.
                if (c < 0x20 || c >= 0x7f)
                    text += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
                else
                    text += QLatin1Char(byte);
            }
        }
        text += u'\'';
    }
    return text + u']';
}
