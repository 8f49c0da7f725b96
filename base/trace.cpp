#include "base/trace.h"

#include <charconv>
#include <cstdio>
#include <mutex>

namespace trace {
namespace {

// The trace is diagnostic: a line that cannot be written (standard output closed, or a pipe
// whose reader has gone) is dropped, and the next one is tried afresh.
void write_stdout(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        std::clearerr(stdout);
}

Sink& sink()
{
    static Sink current = write_stdout;
    return current;
}

// The window's thread and the line's both write lines; each goes out whole.
std::mutex& sink_mutex()
{
    static std::mutex mutex;
    return mutex;
}

thread_local bool muted = false;

} // namespace

Muted::Muted(bool mute)
    : was_muted_(muted)
{
    muted = muted || mute;
}

Muted::~Muted()
{
    muted = was_muted_;
}

Item::Item(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_ = QString::fromLatin1(buffer, result.ptr - buffer);
}

void line(std::initializer_list<Item> items)
{
    if (muted)
        return;
    QString text;
    for (const Item& item : items) {
        if (&item != items.begin())
            text += u' ';
        text += item.text();
    }
    const std::lock_guard lock(sink_mutex());
    sink()(text);
}

Sink set_sink(Sink next)
{
    const std::lock_guard lock(sink_mutex());
    Sink previous = std::move(sink());
    sink() = std::move(next);
    return previous;
}

} // namespace trace
