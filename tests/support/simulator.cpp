/*
 * Starts the program that TAVRO_SIM names, reads its device name from the first output, and ends
 * it on destruction.
 */
#include "simulator.h"

#include <QProcessEnvironment>

Simulator::Simulator(const QStringList& arguments)
{
    const QString program = QProcessEnvironment::systemEnvironment().value("TAVRO_SIM");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, QStringList{"--no-report"} + arguments);
    // If either wait fails, device_ is left unassigned.
    if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000))
        device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

Simulator::~Simulator()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
    }
}
