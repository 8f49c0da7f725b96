#pragma once

#include "serial_link/serial_facility.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// The value below which the given fraction of the values lie, such as 0.99.
inline double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// This process's resident memory (Linux).
inline double resident_mib()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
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
