// During a send cycle the windows repaint, but what the operator types or clicks meanwhile is
// handled after the cycle, in the order made. Needs a real X server (run under xvfb-run) and
// xdotool to type as the operator would.

#include "console/main_window.h"
#include "console/waiting.h"
#include "serial_link/qt_serial_facility.h"
#include "support/simulator.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class TestInputHold : public QObject {
    Q_OBJECT

private slots:
    void input_during_a_cycle_waits_for_its_end()
    {
        Simulator sim({"--mode", "silent"});
        QVERIFY(sim.started());

        QPlainTextEdit* transmitted = nullptr;
        QLineEdit* entry = nullptr;
        PaintCounter painted;
        bool typed = false;
        QString seen_during_cycle;
        const auto keep_painted_and_watch = [&] {
            if (!typed) {
                typed = true;
                painted.paints = 0;
                transmitted->viewport()->update();
                QCOMPARE(QProcess::execute("xdotool", {"type", "--delay", "0", "ld=1"}), 0);
                QCOMPARE(QProcess::execute("xdotool", {"key", "Return"}), 0);
            }
            keep_painted();
            seen_during_cycle = entry->text() + '|' + transmitted->toPlainText();
        };
        QtSerialFacility facility(keep_painted_and_watch);
        ConsoleServices services;
        services.facility = &facility;
        services.pinned_ports = {sim.device()};
        services.pause = [&](std::chrono::duration<double> wait) {
            wait_for(wait, keep_painted_and_watch);
        };
        MainWindow window(false, services);
        transmitted = window.findChild<QPlainTextEdit*>("text_cmd_history");
        entry = window.findChild<QLineEdit*>("e_command");
        transmitted->viewport()->installEventFilter(&painted);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        entry->setFocus();

        entry->setText("version?");
        window.findChild<QPushButton*>("b_send")->click();
        QVERIFY(typed);
        QVERIFY2(painted.paints > 0, "the window repainted during the cycle");
        QCOMPARE(seen_during_cycle, QStringLiteral("|version?\n"));
        QCOMPARE(entry->text(), QString());

        // Once the cycle is over, the typed command arrives and Return sends it.
        QTRY_COMPARE_WITH_TIMEOUT(transmitted->toPlainText(), QStringLiteral("ld=1\nversion?\n"),
                                  10000);
    }
};

QTEST_MAIN(TestInputHold)
#include "test_input_hold.moc"
