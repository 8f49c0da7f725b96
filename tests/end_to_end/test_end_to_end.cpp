// Real exchanges over a pseudo-terminal with the controller simulator on the other end, through
// the console's own serial facility. Each exchange takes real time, so they are few.

#include "commands/debug_labels.h"
#include "console/main_window.h"
#include "serial_link/qt_serial_facility.h"
#include "serial_link/serial_link.h"
#include "support/simulator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <thread>

namespace {

// A main window over the real facility with the simulator's device first in its port list.
struct RealConsole {
    explicit RealConsole(const QString& device)
    {
        ConsoleServices services;
        services.facility = &facility;
        services.pinned_ports = {device};
        services.pause = [](std::chrono::duration<double> wait) {
            std::this_thread::sleep_for(wait);
        };
        window = std::make_unique<MainWindow>(false, services);
    }
    QString send(const QString& command)
    {
        window->findChild<QLineEdit*>("e_command")->setText(command);
        window->findChild<QPushButton*>("b_send")->click();
        return window->findChild<QPlainTextEdit*>("console_text")->toPlainText();
    }

    QtSerialFacility facility;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void reply_on_top_of_the_received_pane()
    {
        Simulator sim;
        QVERIFY(sim.started());
        RealConsole console(sim.device());
        QCOMPARE(console.window->selected_option(), sim.device());
        QCOMPARE(console.send("ld=1"), QStringLiteral("done\n\n"));
        QCOMPARE(console.send("te?"), QStringLiteral("te\t25.0\u00b0C\n\ndone\n\n"));
        QCOMPARE(console.window->findChild<QPlainTextEdit*>("text_port")->toPlainText(),
                 QStringLiteral("Baud: \t19200\nByte: \t8\nTimeout:\t1\nStopbit: \t1"));
    }

    void silent_device()
    {
        Simulator sim({"--mode", "silent"});
        QVERIFY(sim.started());
        RealConsole console(sim.device());
        QCOMPARE(console.send("version?"),
                 QStringLiteral("Error 2: no communication possible. Probably wrong port "
                                "selected. \n\n"));
    }

    void device_vanishing_mid_reply()
    {
        Simulator sim({"--mode", "vanish", "--quiet"});
        QVERIFY(sim.started());
        RealConsole console(sim.device());
        const QString received = console.send("version?");
        QVERIFY2(received.startsWith(
                     "Error 2: no communication possible. Probably wrong port selected. \n\n"
                     "Error while trying to read from device: The device " +
                     sim.device() + " stopped answering"),
                 qPrintable(received));
        QVERIFY(sim.wait_for_exit(3000));
        // The port is gone now: the next Send says so instead of hanging.
        QVERIFY(console.send("version?").startsWith("Can not connect to Port " + sim.device() +
                                                    ". The device is not available anymore."));
    }

    void port_held_by_another_program()
    {
        Simulator sim;
        QVERIFY(sim.started());
        QtSerialFacility other_program;
        auto held = other_program.open(sim.device(), link_settings(1));
        RealConsole console(sim.device());
        QCOMPARE(console.send("ld=1"),
                 "Can not connect to Port " + sim.device() +
                     ". The device is busy. Used by another resource probably.\n\n");
    }

    void debug_timeout_in_whole_seconds()
    {
        Simulator sim;
        QVERIFY(sim.started());
        QtSerialFacility facility;
        SerialLink link(facility, {}, [](const QString& text) { QFAIL(qPrintable(text)); });
        QString properties;
        const auto port = link.open_serial(sim.device(), whole_seconds(3.8),
                                           [&](const QString& text) { properties = text; });
        QVERIFY(port);
        QCOMPARE(properties.split('\n').at(2), QStringLiteral("Timeout:\t3"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
