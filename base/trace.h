#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <initializer_list>

// The diagnostic trace: one line per call on standard output, its items separated by one blank.
// Nothing in the console reads it. Standard output is written on a thread of its own: a caller
// never waits for it, and when it does not drain, lines are dropped and a later line says how
// many ("(N trace lines dropped)"). At the program's end, what is queued is written within a
// short bound.
namespace trace {

// One item of a trace line. Real numbers are written in the shortest form that reads back
// to the same value.
class Item {
public:
    Item(const QString& text)
        : text_(text)
    {
    }
    Item(const char* text)
        : text_(QString::fromUtf8(text))
    {
    }
    Item(int value)
        : text_(QString::number(value))
    {
    }
    Item(long long value)
        : text_(QString::number(value))
    {
    }
    Item(double value);
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Safe to call from any thread; the sink is called under a lock, one line at a time.
void line(std::initializer_list<Item> items);

// Where the lines go (standard output unless replaced); returns the previous sink. A sink set
// here is called on the tracing thread.
using Sink = std::function<void(const QString& line)>;
Sink set_sink(Sink sink);

// Waits up to `bound` until every line queued for standard output is written; false when some
// are still waiting.
bool flush_stdout(std::chrono::milliseconds bound);

// While one lives, the lines its thread writes are dropped: the monitor polls every second or
// so, and its exchanges would bury the operator's in the trace.
class Muted {
public:
    explicit Muted(bool muted = true);
    ~Muted();
    Muted(const Muted&) = delete;
    Muted& operator=(const Muted&) = delete;

private:
    bool was_muted_;
};

} // namespace trace
