// The console as a program of its own, against the simulator: SIGINT, SIGTERM and SIGHUP during
// an exchange with a device that never falls silent end it as a close of its window does, with
// the port closed (no lock file left) and an exit status of 128 plus the signal's number, also
// with the laser switched on, when the operator's close would ask first and wait for an answer; a
// standard output whose reader has gone does not end it, and one that nobody reads holds up
// neither the window nor the program's end. With a desktop bus that does not answer (its
// accessibility service silent, or a socket that never speaks) the window still shows, told
// once on standard error, and SIGTERM while the console waits on the bus ends the program at
// once with 143. Needs a real X server (run under xvfb-run), where Qt's accessibility bridge
// uses the bus, and xdotool to type the command as the operator would.

#include "base/messages.h"
#include "support/private_bus.h"
#include "support/simulator_process.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <optional>

#include <fcntl.h>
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

// Where the console's standard output goes.
enum class Output { Discarded, ReaderGone, NobodyReads };

// The desktop bus the console is given.
enum class DesktopBus { Answering, SilentService, MuteSocket };

// The window of the console run as `pid`, once it shows; empty when it did not within 15 s.
QString console_window(qint64 pid)
{
    return run("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(pid),
                           "--name", "TAVRO serial console"})
        .value_or(QString())
        .section('\n', 0, 0);
}

} // namespace

Q_DECLARE_METATYPE(Output)
Q_DECLARE_METATYPE(DesktopBus)

class TestSignals : public QObject {
    Q_OBJECT

private slots:
    void program_ends_cleanly_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<QString>("command");
        QTest::addColumn<Output>("output");
        QTest::addColumn<int>("signal_number"); // sent during the exchange; 0: after it
        const QStringList drip{"--mode", "drip", "--gap-ms", "50"};
        QTest::newRow("SIGINT") << drip << "version?" << Output::Discarded << SIGINT;
        QTest::newRow("SIGTERM") << drip << "version?" << Output::Discarded << SIGTERM;
        QTest::newRow("SIGHUP") << drip << "version?" << Output::Discarded << SIGHUP;
        QTest::newRow("SIGTERM with the laser on")
            << QStringList{} << "ld=1" << Output::Discarded << 0;
        QTest::newRow("output to a pipe whose reader has gone")
            << QStringList{} << "version?" << Output::ReaderGone << 0;
        QTest::newRow("output to a full pipe nobody reads")
            << QStringList{} << "version?" << Output::NobodyReads << 0;
    }

    void program_ends_cleanly()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(QString, command);
        QFETCH(Output, output);
        QFETCH(int, signal_number);
        SimulatorProcess sim(device_mode);
        QVERIFY(sim.started());

        int pipe_ends[2] = {-1, -1};
        QVERIFY(::pipe(pipe_ends) == 0);
        if (output == Output::ReaderGone) {
            ::close(pipe_ends[0]); // every write to the pipe fails
            pipe_ends[0] = -1;
        } else if (output == Output::NobodyReads) {
            // Full from the start, and open to the end: every write to it waits.
            ::fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
            while (::write(pipe_ends[1], "filler\n", 7) == 7) {
            }
            ::fcntl(pipe_ends[1], F_SETFL, 0);
        }
        QProcess console;
        console.setStandardOutputFile(QProcess::nullDevice());
        console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (output != Output::Discarded)
            console.setChildProcessModifier(
                [write_end = pipe_ends[1]] { ::dup2(write_end, STDOUT_FILENO); });
        console.start(QCoreApplication::applicationDirPath() + "/tavro-serial-console",
                      {"--port", sim.device()});
        ::close(pipe_ends[1]);
        const auto close_read_end = qScopeGuard([&] {
            if (pipe_ends[0] >= 0)
                ::close(pipe_ends[0]);
        });
        QVERIFY(console.waitForStarted(10000));

        // The operator sends a command; the lock file shows the exchange under way.
        const QString window = console_window(console.processId());
        QVERIFY(!window.isEmpty());
        QVERIFY(run("xdotool", {"windowfocus", "--sync", window}));
        QVERIFY(run("xdotool", {"type", "--delay", "0", command}));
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

    void desktop_bus_that_does_not_answer_data()
    {
        QTest::addColumn<DesktopBus>("bus");
        QTest::addColumn<bool>("during_probe"); // SIGTERM while the console waits on the bus
#ifdef TAVRO_DBUS_DAEMON
        QTest::newRow("a bus that answers") << DesktopBus::Answering << false;
        QTest::newRow("a bus whose accessibility service never answers")
            << DesktopBus::SilentService << false;
        QTest::newRow("SIGTERM while the accessibility service is awaited")
            << DesktopBus::SilentService << true;
#endif
        QTest::newRow("a bus socket that never speaks") << DesktopBus::MuteSocket << false;
        QTest::newRow("SIGTERM while the bus socket is awaited") << DesktopBus::MuteSocket << true;
    }

    void desktop_bus_that_does_not_answer()
    {
        QFETCH(DesktopBus, bus);
        QFETCH(bool, during_probe);
        std::optional<PrivateBus> private_bus;
        std::optional<SilentAccessibilityService> service;
        QTemporaryDir folder;
        QLocalServer mute_socket; // takes connections and never speaks
        QByteArray address;
        if (bus == DesktopBus::MuteSocket) {
            QVERIFY(mute_socket.listen(folder.filePath("bus")));
            address = "unix:path=" + QFile::encodeName(mute_socket.fullServerName());
        } else {
            private_bus.emplace();
            QVERIFY(private_bus->started());
            address = private_bus->address();
            if (bus == DesktopBus::SilentService) {
                service.emplace(address);
                QVERIFY(service->owns());
            }
        }
        QProcess console;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
        console.setProcessEnvironment(environment);
        console.setStandardOutputFile(QProcess::nullDevice());
        console.start(QCoreApplication::applicationDirPath() + "/tavro-serial-console");
        QVERIFY(console.waitForStarted(10000));

        if (during_probe) {
            if (bus == DesktopBus::MuteSocket)
                QVERIFY(mute_socket.waitForNewConnection(15000));
            else
                QVERIFY(service->call_arrived(15000));
        } else {
            QVERIFY(!console_window(console.processId()).isEmpty());
        }
        QCOMPARE(::kill(console.processId(), SIGTERM), 0);
        QVERIFY(console.waitForFinished(10000));
        QCOMPARE(console.exitStatus(), QProcess::NormalExit);
        QCOMPARE(console.exitCode(), 128 + SIGTERM);
        if (!during_probe) {
            const QString told = QString::fromLocal8Bit(console.readAllStandardError());
            const QString silent = message::desktop_bus_silent(desktop_bus_bound.count());
            QCOMPARE(told.count(silent), bus == DesktopBus::Answering ? 0 : 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestSignals)
#include "test_signals.moc"
