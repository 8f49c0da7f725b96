// The Monitor window over the fake facility: opened once from the menu bar, its readouts, the
// readings' CSV log, and polls that leave the operator's panes and recall alone.

#include "monitor/monitor_window.h"
#include "monitor/readout.h"
#include "support/console_fixture.h"

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {

MonitorWindow* open_monitor(const ConsoleFixture& console)
{
    for (QAction* action : console.find<QMenuBar>("menu_bar")->actions())
        if (action->text() == "Monitor")
            action->trigger();
    return console.window->monitor_window();
}

Readout* readout(MonitorWindow& monitor, const QString& query)
{
    for (Readout* readout : monitor.findChildren<Readout*>())
        if (readout->accessibleName() == query)
            return readout;
    return nullptr;
}

} // namespace

class TestMonitorWindow : public QObject {
    Q_OBJECT

private slots:
    // A fourth command of the menu bar opens the window; asked again, it shows the same one.
    void opened_once_from_the_menu_bar()
    {
        ConsoleFixture console;
        QCOMPARE(console.find<QMenuBar>("menu_bar")->actions().size(), 4);
        MonitorWindow* monitor = open_monitor(console);
        QVERIFY(monitor);
        QCOMPARE(monitor->windowTitle(), "Monitor");
        QVERIFY(monitor->isWindow() && monitor->isVisible());
        QCOMPARE(open_monitor(console), monitor);
        QCOMPARE(console.window->findChildren<MonitorWindow*>().size(), 1);
        QCOMPARE(monitor->watched_queries(), (QStringList{"ld?", "te?", "ldtemp?", "lht?"}));
        QCOMPARE(monitor->findChildren<QCheckBox*>(QRegularExpression("^watch ")).size(),
                 command_catalogue().queries.size());
        QVERIFY(monitor->findChild<QWidget*>("trend_plot"));
    }

    // Each watched query's reading shows in its readout, a reply that is no value as text, a
    // refused query's message in its value's place, and each reading is a row of the log; the
    // operator's panes stay as they were.
    void readings_shown_and_logged()
    {
        QTemporaryDir dir;
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        console.reading_log_path = dir.filePath("readings.csv");
        MonitorWindow* monitor = open_monitor(console);
        const QString received = console.received();
        monitor->findChild<QCheckBox*>("watch version?")->click();
        monitor->findChild<QPushButton*>("log_button")->click();
        monitor->findChild<QPushButton*>("start_button")->click();
        QVERIFY(!monitor->findChild<QPushButton*>("start_button")->isEnabled());
        // The last query of the round, in the catalogue's order.
        QVERIFY(QTest::qWaitFor(
            [&] { return !readout(*monitor, "lht?")->accessibleDescription().isEmpty(); }, 10000));
        monitor->findChild<QPushButton*>("stop_button")->click();
        QCOMPARE(readout(*monitor, "te?")->accessibleDescription(), "25.0 \u00b0C");
        QCOMPARE(readout(*monitor, "ld?")->accessibleDescription(), "1");
        QCOMPARE(readout(*monitor, "version?")->accessibleDescription(), "version V11AEe");
        QCOMPARE(readout(*monitor, "ldtemp?")->accessibleDescription(), "invalid command!");
        QCOMPARE(readout(*monitor, "ldtemp?")->findChild<QLabel*>("readout_value")->text(),
                 "invalid command!");

        QFile log(console.reading_log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = log.readAll().split('\n');
        QCOMPARE(rows[0], QByteArray(reading_log_header) + '\r');
        QVERIFY(rows[1].contains(",version?,,,unparsed,version\tV11AEe"));
        QVERIFY(rows[2].contains(",ld?,1,,ok,"));
        QVERIFY(rows[3].contains(",te?,25,\u00b0C,ok,"));
        QVERIFY(rows[4].contains(",ldtemp?,,,device-error,invalid command!"));
        QVERIFY(monitor->findChild<QLabel*>("log_status")->text().startsWith("Logging to "));

        QCOMPARE(console.received(), received);
        QVERIFY(console.pane("transmitted_pane")->toPlainText().isEmpty());
        QVERIFY(console.window->recall().entries().isEmpty());
    }

    // A log that cannot be written stops with the system's reason; polling goes on.
    void failed_log_told()
    {
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        console.reading_log_path = "/dev/full";
        MonitorWindow* monitor = open_monitor(console);
        monitor->findChild<QPushButton*>("start_button")->click();
        monitor->findChild<QPushButton*>("log_button")->click();
        QCOMPARE(monitor->findChild<QLabel*>("log_status")->text(),
                 "Logging stopped: No space left on device: /dev/full. Polling goes on.");
        QVERIFY(monitor->schedule().polling());
    }
};

QTEST_MAIN(TestMonitorWindow)
#include "test_monitor_window.moc"
