#include "base/waiting.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

namespace {

bool stop_request = false; // only the event loop's thread waits and asks to stop

} // namespace

void request_stop()
{
    stop_request = true;
}

bool stop_requested()
{
    return stop_request;
}

void withdraw_stop_request()
{
    stop_request = false;
}

bool wait_for(std::chrono::duration<double> duration, const std::function<bool()>& between_slices)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(duration);
    for (auto now = clock::now(); now < deadline; now = clock::now()) {
        std::this_thread::sleep_for(std::min<clock::duration>(deadline - now, paint_slice));
        if (between_slices && clock::now() < deadline && !between_slices())
            return false;
    }
    return true;
}

bool keep_painted()
{
    QCoreApplication::processEvents();
    return !stop_requested();
}

bool wait_painted(std::chrono::duration<double> duration)
{
    return wait_for(duration, keep_painted);
}
