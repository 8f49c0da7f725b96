#include "serial_link/reply.h"

#include "base/messages.h"

#include <algorithm>

ReplyLimits reply_limits(std::chrono::milliseconds silence)
{
    return {silence, reply_limit_bytes,
            std::max<std::chrono::milliseconds>(reply_limit_time, reply_limit_timeouts * silence)};
}

Reply read_until_silent(SerialPort& port, const ReplyLimits& limits)
{
    const std::chrono::milliseconds timeout = limits.silence;
    const auto deadline = port.now() + limits.time;
    Reply reply;
    QByteArray pending; // bytes taken from the port, not yet split into lines
    qsizetype pending_at = 0;
    qsizetype taken = 0;
    QByteArray line;
    try {
        for (;;) {
            if (pending_at == pending.size()) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - port.now());
                if (taken >= limits.bytes) {
                    // Stopped at the byte limit: it is a cut only when the device goes on
                    // talking, which is looked at until the time limit at most.
                    if (port.wait_for_bytes(
                            std::clamp(left, std::chrono::milliseconds::zero(), timeout)))
                        reply.end = ReplyEnd::ByteLimit;
                    break;
                }
                if (left <= std::chrono::milliseconds::zero()) {
                    reply.end = ReplyEnd::TimeLimit;
                    break;
                }
                const auto wait = std::min(timeout, left);
                if (!port.wait_for_bytes(wait)) {
                    if (wait < timeout) {
                        reply.end = ReplyEnd::TimeLimit; // the limit came before a silence
                        break;
                    }
                    if (line.isEmpty())
                        break; // a line that got no byte at all: the device is silent
                    reply.lines.append(line);
                    line.clear();
                    continue;
                }
                pending = port.read_buffered(limits.bytes - taken);
                pending_at = 0;
                taken += pending.size();
                if (pending.isEmpty())
                    break; // announced bytes that never came: treat it as silence
            }
            const qsizetype line_feed = pending.indexOf('\n', pending_at);
            const qsizetype end = line_feed < 0 ? pending.size() : line_feed + 1;
            line.append(pending.constData() + pending_at, end - pending_at);
            pending_at = end;
            if (line_feed >= 0) {
                reply.lines.append(line);
                line.clear();
            }
        }
    } catch (const WaitStopped&) {
        reply.end = ReplyEnd::Stopped;
    } catch (const SerialError& e) {
        reply.end = ReplyEnd::Failed;
        reply.failure = e.text();
    }
    if (!line.isEmpty())
        reply.lines.append(line);
    return reply;
}

long long cut_seconds(const ReplyLimits& limits)
{
    return std::chrono::duration_cast<std::chrono::seconds>(limits.time).count();
}

QString cut_notice(const Reply& reply, const ReplyLimits& limits)
{
    switch (reply.end) {
    case ReplyEnd::ByteLimit:
        return message::reply_cut_bytes(limits.bytes);
    case ReplyEnd::TimeLimit:
        return message::reply_cut_time(cut_seconds(limits));
    case ReplyEnd::Silence:
    case ReplyEnd::Stopped:
    case ReplyEnd::Failed:
        break;
    }
    return {};
}

QString format_output(const QByteArrayList& receive)
{
    if (receive.isEmpty())
        return message::error_2;
    QString text = QString::fromLatin1(receive.join());
    text.remove(u'\r');
    return text;
}

QStringList reply_text_lines(const QByteArrayList& lines)
{
    QStringList text;
    for (const QByteArray& line : lines) {
        QString decoded = QString::fromLatin1(line);
        decoded.remove(u'\r');
        if (decoded.endsWith(u'\n'))
            decoded.chop(1);
        text.append(decoded);
    }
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
    case SerialError::Kind::WriteTimeout:
    case SerialError::Kind::Other:
        break;
    }
    return message::port_failed(error.text());
}
