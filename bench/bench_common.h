#pragma once

#include "serial_link/serial_facility.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One row of a benchmark's table: what, the figure, its unit, and the target beside it.
inline void print_row(const QString& what, double figure, const char* unit, const char* target)
{
    std::printf("%-52s %10.3f %-3s  target %s\n", qPrintable(what), figure, unit, target);
    std::fflush(stdout);
}

// Windows without a display, on the same screen as the tests.
inline void use_offscreen_screen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A facility with no port, for benchmarks that only need the window.
class NoSerialPorts : public SerialFacility {
public:
    QStringList list_ports() override { return {}; }
    std::unique_ptr<SerialPort> open(const QString&, const LinkSettings&, const StopCheck&) override
    {
        throw SerialError(SerialError::Kind::NotFound, QStringLiteral("no port"));
    }
};

// Runs the event loop until the window's actions, the exchanges on the line included, have run.
template <typename Window> void settle(const Window& window)
{
    while (window.send_cycle().busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
