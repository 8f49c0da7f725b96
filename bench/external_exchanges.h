#pragma once

#include "bench_common.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

// Debian's interpreter, the one python3-serial extends.
inline const QString debian_python = QStringLiteral("/usr/bin/python3");

// The pyserial client beside the benchmarks.
inline QString pyserial_client()
{
    return QCoreApplication::applicationDirPath() + "/pyserial_client.py";
}

// Whether the pyserial client can run here.
inline bool pyserial_available()
{
    return QProcess::execute(debian_python, {"-c", "import serial"}) == 0;
}

// Runs a client that writes one line of output after each exchange, and returns the time from
// each line to the next: one whole exchange each, seen from outside the client. The first
// exchange, which carries the client's start, is left out.
inline std::vector<double> exchange_intervals_ms(const QString& program,
                                                 const QStringList& arguments, int lines)
{
    QProcess process;
    process.start(program, arguments);
    std::vector<double> intervals;
    std::optional<Clock::time_point> previous;
    for (int seen = 0; seen < lines;) {
        if (!process.canReadLine() && !process.waitForReadyRead(30000))
            qFatal("%s gave %d of %d lines", qPrintable(program), seen, lines);
        const auto now = Clock::now();
        while (process.canReadLine()) {
            process.readLine();
            if (previous)
                intervals.push_back(
                    std::chrono::duration<double, std::milli>(now - *previous).count());
            previous = now;
            ++seen;
        }
    }
    process.waitForFinished(30000);
    return intervals;
}
