#include "base/trace.h"

#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace trace {
namespace {

// Past this many lines waiting for standard output, new lines are dropped and counted.
constexpr std::size_t queued_lines_max = 4096;
// How long the end of the program waits for the lines still queued.
constexpr std::chrono::milliseconds exit_flush_bound{300};

// Writes all of `bytes` to standard output, the system's descriptor, not stdio's buffer, so
// that a write stuck on a full pipe holds no lock the program's end needs. A failed write
// (standard output closed, or a pipe whose reader has gone) drops the rest.
void write_all(const QByteArray& bytes)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
#ifdef Q_OS_WIN
        const int written = ::_write(1, next, static_cast<unsigned>(left));
#else
        const ssize_t written = ::write(STDOUT_FILENO, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
#endif
        if (written <= 0)
            return;
        next += written;
        left -= written;
    }
}

// Standard output on a thread of its own, so that a pipe that does not drain (a paused pager)
// never holds up the thread that traces: past the bound, lines are dropped, and a later line
// tells how many. Made once and never destroyed, as its thread may outlive the program's end.
class StdoutWriter {
public:
    static StdoutWriter& instance()
    {
        static StdoutWriter* const writer = new StdoutWriter;
        return *writer;
    }

    void add(const QString& line)
    {
        {
            const std::lock_guard lock(mutex_);
            if (queued_.size() + (dropped_ > 0 ? 2 : 1) > queued_lines_max) {
                ++dropped_;
                return;
            }
            queue_dropped_count();
            queued_.push_back(line.toUtf8() + '\n');
        }
        work_.notify_one();
    }

    bool flush(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, bound,
                              [this] { return queued_.empty() && dropped_ == 0 && !writing_; });
    }

private:
    StdoutWriter()
    {
        std::thread([this] { run(); }).detach();
        std::atexit([] { instance().flush(exit_flush_bound); });
    }

    // Under mutex_.
    void queue_dropped_count()
    {
        if (dropped_ == 0)
            return;
        queued_.push_back(QStringLiteral("(%1 trace lines dropped)\n").arg(dropped_).toUtf8());
        dropped_ = 0;
    }

    void run()
    {
        for (;;) {
            QByteArray batch;
            {
                std::unique_lock lock(mutex_);
                writing_ = false;
                idle_.notify_all();
                work_.wait(lock, [this] { return !queued_.empty() || dropped_ > 0; });
                // The lines dropped came after those queued, and before any added later.
                queue_dropped_count();
                for (const QByteArray& line : queued_)
                    batch += line;
                queued_.clear();
                writing_ = true;
            }
            write_all(batch);
        }
    }

    std::mutex mutex_; // guards what follows
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<QByteArray> queued_;
    long long dropped_ = 0;
    bool writing_ = false;
};

void write_stdout(const QString& text)
{
    StdoutWriter::instance().add(text);
}

// Never destroyed, like the writer: a thread the program's end leaves behind may still trace.
Sink& sink()
{
    static Sink* const current = new Sink(write_stdout);
    return *current;
}

// The window's thread and the line's both write lines; each goes out whole.
std::mutex& sink_mutex()
{
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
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

bool flush_stdout(std::chrono::milliseconds bound)
{
    return StdoutWriter::instance().flush(bound);
}

} // namespace trace
