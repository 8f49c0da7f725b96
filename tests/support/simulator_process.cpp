/*
 * Runs tavro-sim as a child process, takes the device name from its first output, and stops it on
 * destruction.
 */
#include "support/simulator_process.h"

#include <QCoreApplication>

#include <signal.h>

SimulatorProcess::SimulatorProcess(const QStringList& arguments, PortName port_name)
{
    QStringList link;
    if (port_name == PortName::Stable) {
        // Created only for a stable name; link_folder_ is declared before process_, so the folder
        // is removed after the process object is gone.
        link_folder_ = std::make_unique<QTemporaryDir>();
        link = {"--link", link_folder_->filePath("tavro-port")};
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationDirPath() + "/tavro-sim",
                   QStringList{"--no-report", "--quiet"} + link + arguments);
    // If either wait fails, device_ stays empty and started() returns false.
    if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000))
        device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
    }
}

void SimulatorProcess::power_cycle()
{
    ::kill(static_cast<pid_t>(process_.processId()), SIGUSR1);
}
