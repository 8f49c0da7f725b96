#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

// When the monitor's rounds are due: a steady clock and one timer, which tests replace with a
// clock they move by hand; and the wall clock, which the log and the alarms' times are told in.
class PollClock {
public:
    virtual ~PollClock() = default;
    virtual std::chrono::milliseconds now() const = 0;
    virtual QDateTime wall_now() const { return QDateTime::currentDateTime(); }
    // Calls `due` once, `delay` from now, in place of any call still to come.
    virtual void call_after(std::chrono::milliseconds delay, std::function<void()> due) = 0;
    virtual void cancel() = 0;
};

// The system's steady clock and a precise timer on the thread it was made on.
class SteadyPollClock : public PollClock {
public:
    SteadyPollClock();
    std::chrono::milliseconds now() const override;
    void call_after(std::chrono::milliseconds delay, std::function<void()> due) override;
    void cancel() override { timer_.stop(); }

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::function<void()> due_;
};
