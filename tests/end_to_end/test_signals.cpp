// The console as a program of its own, against the simulator: SIGINT, SIGTERM and SIGHUP during
// an exchange with a device that never falls silent end it as a close of its window does, with
// the port closed (no lock file left) and an exit status of 128 plus the signal's number; a
// standard output whose reader has gone does not end it. Needs a real X server (run under
// xvfb-run) and xdotool to type the command as the operator would.

#include "support/simulator_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

// Where Qt SerialPort may put the lock file of an open port, in the order it looks.
const QStringList lock_folders{"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                               "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// The lock file that an open `device` has now, or nothing.
QString lock_file_of(const QString& device)
{
    const QString name = "LCK.." + device.mid(QStringLiteral("/dev/").size()).replace('/', '_');
    for (const QString& folder : lock_folders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// The output of a program that succeeded, or nothing.
std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestSignals : public QObject {
    Q_OBJECT

private slots:
    void program_ends_cleanly_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<bool>("output_broken");
        QTest::addColumn<int>("signal_number"); // sent during the exchange; 0: after it
        const QStringList drip{"--mode", "drip", "--gap-ms", "50"};
        QTest::newRow("SIGINT") << drip << false << SIGINT;
        QTest::newRow("SIGTERM") << drip << false << SIGTERM;
        QTest::newRow("SIGHUP") << drip << false << SIGHUP;
        QTest::newRow("output to a pipe whose reader has gone") << QStringList{} << true << 0;
    }

    void program_ends_cleanly()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(bool, output_broken);
        QFETCH(int, signal_number);
        SimulatorProcess sim(device_mode);
        QVERIFY(sim.started());

        int broken_pipe[2] = {-1, -1};
        QVERIFY(::pipe(broken_pipe) == 0);
        ::close(broken_pipe[0]); // nobody reads: every write to the pipe fails
        QProcess console;
        console.setStandardOutputFile(QProcess::nullDevice());
        console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (output_broken)
            console.setChildProcessModifier(
                [write_end = broken_pipe[1]] { ::dup2(write_end, STDOUT_FILENO); });
        console.start(QCoreApplication::applicationDirPath() + "/tavro-serial-console",
                      {"--port", sim.device()});
        ::close(broken_pipe[1]);
        QVERIFY(console.waitForStarted(10000));
        const QString pid = QString::number(console.processId());

        // The operator sends a command; the lock file shows the exchange under way.
        const QString window = run("xdotool", {"search", "--sync", "--onlyvisible", "--pid", pid,
                                               "--name", "TAVRO serial console"})
                                   .value_or(QString())
                                   .section('\n', 0, 0);
        QVERIFY(!window.isEmpty());
        QVERIFY(run("xdotool", {"windowfocus", "--sync", window}));
        QVERIFY(run("xdotool", {"type", "--delay", "0", "version?"}));
        QVERIFY(run("xdotool", {"key", "Return"}));
        QString lock;
        QTRY_VERIFY_WITH_TIMEOUT(!(lock = lock_file_of(sim.device())).isEmpty(), 10000);

        if (signal_number == 0) {
            // The exchange ends, the reply is shown, and the program goes on.
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(lock), 10000);
            QCOMPARE(console.state(), QProcess::Running);
            signal_number = SIGTERM;
        }
        QCOMPARE(::kill(console.processId(), signal_number), 0);
        QVERIFY(console.waitForFinished(10000));
        QCOMPARE(console.exitStatus(), QProcess::NormalExit);
        QCOMPARE(console.exitCode(), 128 + signal_number);
        QVERIFY2(!QFileInfo::exists(lock), qPrintable(lock));
    }
};

QTEST_GUILESS_MAIN(TestSignals)
#include "test_signals.moc"
