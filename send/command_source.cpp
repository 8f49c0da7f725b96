#include "send/command_source.h"

#include "base/waiting.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace {

// Waits until standard input has something to read, or has ended, serving events meanwhile,
// so that a stop signal ends a script's pause between two lines too; false on a stop request.
bool wait_for_input()
{
#ifdef Q_OS_UNIX
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, static_cast<int>(paint_slice.count())) <= 0) {
        if (!keep_painted())
            return false;
    }
#endif
    return !stop_requested();
}

qsizetype read_input(char* buffer, unsigned size)
{
#ifdef Q_OS_UNIX
    return ::read(STDIN_FILENO, buffer, size);
#else
    return ::_read(0, buffer, size);
#endif
}

} // namespace

CommandSource::CommandSource(QStringList arguments)
    : arguments_(std::move(arguments))
    , from_input_(arguments_.isEmpty())
{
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
        if (!content.isEmpty() && !content.startsWith(u'#'))
            return line;
    }
    return std::nullopt;
}

std::optional<QByteArray> CommandSource::next_input_line()
{
    for (;;) {
        const qsizetype line_feed = pending_.indexOf('\n');
        if (line_feed >= 0) {
            QByteArray line = pending_.left(line_feed);
            pending_.remove(0, line_feed + 1);
            return line;
        }
        if (input_ended_) {
            if (pending_.isEmpty())
                return std::nullopt;
            return std::exchange(pending_, {}); // a last line without its line feed
        }
        if (!wait_for_input())
            return std::nullopt;
        char buffer[4096];
        const qsizetype count = read_input(buffer, sizeof buffer);
        if (count > 0)
            pending_.append(buffer, count);
        else if (count == 0 || errno != EINTR)
            input_ended_ = true; // its end, or a failure that more reading would repeat
    }
}
