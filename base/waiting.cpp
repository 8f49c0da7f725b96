#include "base/waiting.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

void wait_for(std::chrono::duration<double> duration, const std::function<void()>& between_slices)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(duration);
    for (auto now = clock::now(); now < deadline; now = clock::now()) {
        std::this_thread::sleep_for(std::min<clock::duration>(deadline - now, paint_slice));
        if (between_slices && clock::now() < deadline)
            between_slices();
    }
}

void keep_painted()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void wait_painted(std::chrono::duration<double> duration)
{
    wait_for(duration, keep_painted);
}
