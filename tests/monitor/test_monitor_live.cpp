// The Monitor window on a real X server against the simulator, whose readings move and whose
// device vanishes at the first poll and comes back half a second later under the same name:
// the polls say the port is lost, go on by themselves once it is back, the readouts change,
// and the CSV log gets rows with rising times.

#include "monitor/monitor_window.h"
#include "monitor/readout.h"
#include "support/real_console.h"
#include "support/settings_sandbox.h"
#include "support/simulator_process.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>

class TestMonitorLive : public QObject {
    Q_OBJECT

private slots:
    void polls_through_a_vanish_and_log_rising_times()
    {
        SimulatorProcess sim({"--mode", "vanish", "--return-after", "0.5"},
                             SimulatorProcess::PortName::Stable);
        QVERIFY(sim.started());
        QTemporaryDir dir;
        RealConsole console({sim.device()});
        console.reading_log_path = dir.filePath("readings.csv");
        console.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(console.window.get()));
        for (QAction* action : console.window->findChild<QMenuBar*>("menu_bar")->actions())
            if (action->text() == "Monitor")
                action->trigger();
        MonitorWindow* monitor = console.window->monitor_window();
        QVERIFY(monitor && QTest::qWaitForWindowExposed(monitor));

        // The laser diode's temperature, which settles from the room's toward its set-point,
        // polled as fast as the window allows.
        for (QCheckBox* box : monitor->findChildren<QCheckBox*>(QRegularExpression("^watch ")))
            box->setChecked(box->text() == "ldtemp?");
        monitor->findChild<QDoubleSpinBox*>("interval_box")->setValue(0.2);
        monitor->findChild<QPushButton*>("log_button")->click();
        monitor->findChild<QPushButton*>("start_button")->click();

        auto* status = monitor->findChild<QLabel*>("poll_status");
        QVERIFY(QTest::qWaitFor([&] { return status->text().startsWith("No readings: "); }, 10000));
        QVERIFY(
            QTest::qWaitFor([&] { return status->text() == "The port answers again."; }, 10000));
        Readout* readout = monitor->findChild<Readout*>();
        QSet<QString> seen;
        QVERIFY(QTest::qWaitFor(
            [&] {
                seen.insert(readout->accessibleDescription());
                return seen.size() >= 3;
            },
            20000));
        monitor->findChild<QPushButton*>("stop_button")->click();

        // The log's thread writes the last row, the event of the stop, a moment later.
        const auto log_text = [&] {
            QFile log(console.reading_log_path);
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        };
        const auto last_status = [&] {
            const QList<QByteArray> lines = log_text().split('\n');
            return lines.size() < 3 ? QByteArray() : lines.at(lines.size() - 2).split(',').value(5);
        };
        QTRY_COMPARE(last_status(), "event");
        QList<QByteArray> rows = log_text().split('\n');
        QVERIFY(rows.takeLast().isEmpty()); // after the last row's line end
        QCOMPARE(rows.takeFirst(), QByteArray(reading_log_header) + '\r');
        QDateTime previous;
        QStringList statuses;
        QStringList events;
        for (const QByteArray& row : std::as_const(rows)) {
            const QList<QByteArray> fields = row.split(',');
            const QDateTime time =
                QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
            if (fields[5] == "event") {
                // "port lost: <why>" is quoted where the reason holds a comma.
                events.append(QString::fromUtf8(row)
                                  .section(u',', 6)
                                  .remove(u'"')
                                  .section(u':', 0, 0)
                                  .trimmed());
                continue;
            }
            QVERIFY2(time.isValid() && (previous.isNull() || time > previous), row.constData());
            previous = time;
            QCOMPARE(fields[2], "ldtemp?");
            statuses.append(QString::fromLatin1(fields[5]));
        }
        QCOMPARE(statuses.first(), "port-error");
        QCOMPARE(statuses.last(), "ok");
        QVERIFY(statuses.count("ok") >= 3);
        QCOMPARE(events, (QStringList{"polling started, every 0.2 s", "port lost", "port back",
                                      "polling stopped"}));
    }

private:
    SettingsSandbox settings_; // the Monitor keeps what the operator set
};

QTEST_MAIN(TestMonitorLive)
#include "test_monitor_live.moc"
