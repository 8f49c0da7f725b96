/*
 * Keeps monotonic time counted from construction and one single-shot timer, so that a new
 * call_after replaces the callback still pending.
 */
#include "polling/poll_clock.h"

SteadyPollClock::SteadyPollClock()
{
    elapsed_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (due_)
            due_();
    });
}

std::chrono::milliseconds SteadyPollClock::now() const
{
    return std::chrono::milliseconds(elapsed_.elapsed());
}

void SteadyPollClock::call_after(std::chrono::milliseconds delay, std::function<void()> due)
{
    due_ = std::move(due);
    // A due time already past gives a negative delay, raised here to zero.
    timer_.start(std::max(delay, std::chrono::milliseconds(0)));
}
