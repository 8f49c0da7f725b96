/*
 * Hands out commands one at a time from a source fixed at construction. With arguments, next_
 * walks the list and added input is never looked at; without them, pending_ is split at line
 * feeds, and an incomplete line waits there for more bytes or the end of input.
 */
#include "send/command_source.h"

CommandSource::CommandSource(QStringList arguments)
    : arguments_(std::move(arguments))
    , from_input_(arguments_.isEmpty())
{
}

bool CommandSource::ended() const
{
    // Comments and blank lines left in pending_ keep this false until next() has skipped them.
    return from_input_ ? input_ended_ && pending_.isEmpty() : next_ == arguments_.size();
}

std::optional<QString> CommandSource::next()
{
    if (!from_input_) {
        if (next_ == arguments_.size())
            return std::nullopt;
        return arguments_[next_++];
    }
    while (const std::optional<QByteArray> bytes = next_input_line()) {
        QString line = QString::fromLocal8Bit(*bytes);
        if (line.endsWith(u'\r'))
            line.chop(1); // a line end written on Windows
        const QString content = line.trimmed();
        // Trimming only decides whether to skip: the line itself goes out with its spaces.
        if (!content.isEmpty() && !content.startsWith(u'#'))
            return line;
    }
    return std::nullopt;
}

std::optional<QByteArray> CommandSource::next_input_line()
{
    const qsizetype line_feed = pending_.indexOf('\n');
    if (line_feed >= 0) {
        QByteArray line = pending_.left(line_feed);
        pending_.remove(0, line_feed + 1);
        return line;
    }
    if (!input_ended_ || pending_.isEmpty())
        return std::nullopt;
    QByteArray last = pending_; // a last line without its line feed
    pending_.clear();
    return last;
}
