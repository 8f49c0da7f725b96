/*
 * Holds one pending callback, which call_after replaces and cancel drops, and runs it
 * synchronously inside advance.
 */
#pragma once

#include "polling/poll_clock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// Moves only when the test says so, and then calls what fell due.
class ManualPollClock : public PollClock {
public:
    std::chrono::milliseconds now() const override { return now_; }
    void call_after(std::chrono::milliseconds delay, std::function<void()> due) override
    {
        due_at_ = now_ + delay;
        due_ = std::move(due);
    }
    void cancel() override { due_ = {}; }

    void advance(std::chrono::milliseconds by)
    {
        now_ += by;
        // due_ is emptied before the call, so the callback can schedule its successor through
        // call_after; that one waits for another advance, even if already due.
        if (due_ && due_at_ <= now_)
            std::exchange(due_, {})();
    }
    std::optional<std::chrono::milliseconds> due_at() const
    {
        return due_ ? std::optional(due_at_) : std::nullopt;
    }

private:
    std::chrono::milliseconds now_{0};
    std::chrono::milliseconds due_at_{0};
    std::function<void()> due_;
};
