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

Reply read_one_line(SerialPort& port, const ReplyLimits& limits)
{
    const auto deadline = port.now() + limits.time;
    Reply reply;
    QByteArray bytes;
    bool line_ended = false;
    try {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - port.now());
            if (left <= std::chrono::milliseconds::zero()) {
                if (!bytes.isEmpty())
                    reply.end = ReplyEnd::TimeLimit;
                break;
            }
            const auto wait = line_ended ? std::min(limits.silence, left) : left;
            if (bytes.size() >= limits.bytes) {
                if (port.wait_for_bytes(std::min(wait, limits.silence)))
                    reply.end = ReplyEnd::ByteLimit;
                break;
            }
            if (!port.wait_for_bytes(wait)) {
                if (line_ended || bytes.isEmpty())
                    break; // the grace after the line end passed, or no reply at all
                reply.end = ReplyEnd::TimeLimit; // part of a line, and no line end in time
                break;
            }
            const QByteArray chunk = port.read_buffered(limits.bytes - bytes.size());
            if (chunk.isEmpty())
                break; // announced bytes that never came: treat it as silence
            bytes += chunk;
            line_ended = line_ended || chunk.contains('\n');
        }
    } catch (const WaitStopped&) {
        reply.end = ReplyEnd::Stopped;
    } catch (const SerialError& e) {
        reply.end = ReplyEnd::Failed;
        reply.failure = e.text();
    }
    // Lines as read_until_silent gives them: each up to and including its line feed.
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype line_feed = bytes.indexOf('\n', at);
        const qsizetype end = line_feed < 0 ? bytes.size() : line_feed + 1;
        reply.lines.append(bytes.mid(at, end - at));
        at = end;
    }
    return reply;
}

long long cut_seconds(const ReplyLimits& limits)
{
    return std::chrono::ceil<std::chrono::seconds>(limits.time).count();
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
