// The console program's command line, run as a process: --help and --version print their text
// alone and need no display; a normal start writes the trace lines from before the window to
// standard output, first of all the platform's.

#include "base/version.h"

#include <QProcess>
#include <QTest>

namespace {

// The program with no display to reach, as on a build machine.
void without_display(QProcess& process)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void text_only_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("starts"); // what standard output starts with
        QTest::addColumn<QString>("whole");  // all of it, where known
        const QString usage = QStringLiteral("Usage: ");
        const QString version = QStringLiteral("TAVRO Serial Console %1\n").arg(tavro_version);
        QTest::newRow("--help") << "--help" << usage << QString();
        QTest::newRow("-h") << "-h" << usage << QString();
        QTest::newRow("--version") << "--version" << version << version;
        QTest::newRow("-v") << "-v" << version << version;
    }

    void text_only()
    {
        QFETCH(QString, option);
        QFETCH(QString, starts);
        QFETCH(QString, whole);
        QProcess process;
        without_display(process);
        process.start(QStringLiteral(TAVRO_CONSOLE_PROGRAM), {option});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(output.startsWith(starts), qPrintable(output)); // nothing before the text
        if (whole.isEmpty())
            QVERIFY(output.contains(QStringLiteral("--port <DEVICE>")));
        else
            QCOMPARE(output, whole);
    }

    void trace_before_the_window()
    {
        QProcess process; // keeps the offscreen platform CTest gives the tests
        process.start(QStringLiteral(TAVRO_CONSOLE_PROGRAM), QStringList());
        QVERIFY(process.waitForStarted(60000));
        QStringList lines;
        // The five lines of the screen's metrics come once the application is up.
        while (lines.size() < 6 && process.waitForReadyRead(60000)) {
            while (process.canReadLine())
                lines.append(QString::fromUtf8(process.readLine()).chopped(1));
        }
        process.kill();
        process.waitForFinished();
        QVERIFY2(lines.size() >= 6, qPrintable(lines.join(u'|')));
#ifdef Q_OS_WIN
        QCOMPARE(lines.at(0), QStringLiteral("nt"));
#else
        QCOMPARE(lines.at(0), QStringLiteral("posix"));
#endif
        QVERIFY(lines.at(1).startsWith(QStringLiteral("color depth=")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
