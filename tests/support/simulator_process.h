#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The controller simulator (tavro-sim, beside the running program) on a fresh
// pseudo-terminal, stopped when this goes out of scope.
class SimulatorProcess {
public:
    // What device() names: the pseudo-terminal, or a link to it in a folder of its own that
    // keeps its name while the device vanishes and comes back (tavro-sim --link).
    enum class PortName { Terminal, Stable };

    explicit SimulatorProcess(const QStringList& arguments = {},
                              PortName port_name = PortName::Terminal);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool started() const { return !device_.isEmpty(); }
    const QString& device() const { return device_; }
    // Switches the simulated controller off and on again (SIGUSR1): with PortName::Stable, it
    // comes back under the same name with its power-on settings.
    void power_cycle();
    // Waits for the simulator to end by itself (as the vanishing device does).
    bool wait_for_exit(int ms)
    {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms);
    }

private:
    std::unique_ptr<QTemporaryDir> link_folder_;
    QProcess process_;
    QString device_;
};
