// Real exchanges over a pseudo-terminal with the controller simulator on the other end, through
// the console's own serial facility. Each exchange takes real time, so they are few.

#include "commands/debug_labels.h"
#include "serial_link/exchange.h"
#include "serial_link/exchange_timing.h"
#include "support/real_console.h"
#include "support/simulator_process.h"

#include <QTest>

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void reply_on_top_of_the_received_pane()
    {
        SimulatorProcess sim;
        QVERIFY(sim.started());
        RealConsole console({sim.device()});
        QCOMPARE(console.window->selected_port(), sim.device());
        QCOMPARE(console.send("ld=1"), QStringLiteral("done\n\n"));
        QCOMPARE(console.send("te?"), QStringLiteral("te\t25.0\u00b0C\n\ndone\n\n"));
        QCOMPARE(console.window->findChild<QPlainTextEdit*>("port_properties_pane")->toPlainText(),
                 QStringLiteral("Baud: \t19200\nByte: \t8\nTimeout:\t1\nStopbit: \t1"));
        QCOMPARE(open_descriptors_on(sim.device()), 0);
    }

    void debug_timeout_in_whole_seconds()
    {
        SimulatorProcess sim;
        QVERIFY(sim.started());
        const ExchangeOutcome outcome =
            exchange(*system_serial_facility(), "ld=1",
                     {sim.device(), std::chrono::seconds(whole_seconds(3.8)), {}});
        QCOMPARE(outcome.status, ExchangeStatus::Ok);
        QCOMPARE(outcome.properties.split('\n').at(2), QStringLiteral("Timeout:\t3"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
