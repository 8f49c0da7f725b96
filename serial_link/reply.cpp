#include "serial_link/reply.h"

#include "base/messages.h"

#include <utility>

Reply read_until_silent(SerialPort& port, std::chrono::milliseconds timeout, qsizetype limit)
{
    Reply reply;
    QByteArray pending; // bytes taken from the port, not yet split into lines
    qsizetype pending_at = 0;
    qsizetype taken = 0;
    QByteArray line;
    for (;;) {
        if (pending_at == pending.size()) {
            if (taken >= limit) {
                // Stopped at the limit: it is a cut only when the device goes on talking.
                reply.cut = port.wait_for_bytes(timeout);
                break;
            }
            if (!port.wait_for_bytes(timeout)) {
                if (line.isEmpty())
                    break; // a line that got no byte at all: the device is silent
                reply.lines.append(std::exchange(line, {}));
                continue;
            }
            pending = port.read_buffered(limit - taken);
            pending_at = 0;
            taken += pending.size();
            if (pending.isEmpty())
                break; // announced bytes that never came: treat it as silence
        }
        const qsizetype line_feed = pending.indexOf('\n', pending_at);
        const qsizetype end = line_feed < 0 ? pending.size() : line_feed + 1;
        line.append(pending.constData() + pending_at, end - pending_at);
        pending_at = end;
        if (line_feed >= 0)
            reply.lines.append(std::exchange(line, {}));
    }
    if (!line.isEmpty())
        reply.lines.append(line);
    return reply;
}

QString format_output(const std::optional<QByteArrayList>& receive)
{
    if (!receive || receive->isEmpty())
        return message::error_2;
    QString text = QString::fromLatin1(receive->join());
    text.remove(u'\r');
    return text;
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

QString port_list_text(const QStringList& ports)
{
    QStringList quoted;
    for (const QString& port : ports)
        quoted.append(u'\'' + port + u'\'');
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

QString port_properties_text(const LinkSettings& settings)
{
    return QStringLiteral("Baud: \t%1\nByte: \t%2\nTimeout:\t%3\nStopbit: \t%4")
        .arg(settings.baud_rate)
        .arg(settings.data_bits)
        .arg(settings.timeout_s)
        .arg(settings.stop_bits);
}

QString open_failure_message(const SerialError& error, const QString& port_name)
{
    switch (error.kind()) {
    case SerialError::Kind::Busy:
        return message::port_busy(port_name);
    case SerialError::Kind::NotFound:
        return message::port_gone(port_name);
    case SerialError::Kind::NoPermission:
    case SerialError::Kind::Other:
        break;
    }
    return message::port_failed(error.text());
}
