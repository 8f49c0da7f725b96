#pragma once

#include <QProcess>
#include <QStringList>

// The controller simulator (tavro-sim, beside the running program) on a fresh
// pseudo-terminal, stopped when this goes out of scope.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& arguments = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool started() const { return !device_.isEmpty(); }
    const QString& device() const { return device_; }
    // Waits for the simulator to end by itself (as the vanishing device does).
    bool wait_for_exit(int ms)
    {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms);
    }

private:
    QProcess process_;
    QString device_;
};
