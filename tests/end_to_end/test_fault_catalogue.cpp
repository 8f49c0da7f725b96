// What the operator sees when the line or the input goes wrong, end to end: the real serial
// facility, a pseudo-terminal and the controller simulator in its fault modes. After every
// fault no port is left open and the same window still exchanges with a healthy controller.

#include "base/messages.h"
#include "qt_serial/qt_serial_facility.h"
#include "serial_link/link_settings.h"
#include "serial_link/link_text.h"
#include "serial_link/reply.h"
#include "serial_link/reply_text.h"
#include "support/real_console.h"
#include "support/simulator_process.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>

namespace {

// What a row needs besides the simulator's own mode. fault() acts on it at two points: Debug is
// set as soon as the console exists, while the two port cases are staged only after the console
// has been given its list of ports.
enum class Setup {
    Plain,
    PortHeldElsewhere, // another program holds the port
    DeviceGone,        // the device goes away between listing and opening
    Debug,             // Debug mode on
};

// Builds the text expected for a reply holding the byte values: each b becomes the character
// U+0000 to U+00FF of the same number, 255 in all. The counter is an int because an 8-bit one
// could never reach 256 and the loop would not end.
QString every_byte_but_cr()
{
    QString text;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r')
            text += QChar(b);
    }
    return text;
}

} // namespace

// Lets Setup travel through addColumn, the rows and QFETCH. The macro has to stand outside any
// namespace, after the type is complete.
Q_DECLARE_METATYPE(Setup)

class TestFaultCatalogue : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs fault() once for each row here. The values of a row are streamed in the order
    // of the columns, and their types must match the QFETCH lines, so QString(32, u'x') fits
    // "command" but a new column needs a value in every row.
    void fault_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown"); // "{port}" stands for the device
        QTest::addColumn<bool>("prefix_only");

        const QString error_2 = message::error_2 + '\n';
        QTest::newRow("silent device")
            << QStringList{"--mode", "silent"} << Setup::Plain << "version?" << error_2 << false;
        // Only the start of this reply is given; fault() checks its end against the notice that
        // the reply was cut at the size limit.
        QTest::newRow("babbling device")
            << QStringList{"--mode", "babble"} << Setup::Plain << "version?"
            << "version\tV11AEe\ndata 000000\ndata 000001\n"
            << true;
        // One newline fewer than the "done\n\n" of a healthy exchange, because the last line never
        // got its ending.
        QTest::newRow("partial last line")
            << QStringList{"--mode", "partial"} << Setup::Plain << "ld=1"
            << "done\n"
            << false;
        // The four letters of "done" alone span 2.1 s at 700 ms apart, so the row passes only if
        // the timeout bounds each gap and not the whole reply.
        QTest::newRow("slow bytes, gaps under the timeout")
            << QStringList{"--mode", "slow", "--gap-ms", "700"} << Setup::Plain << "ld=1"
            << "done\n\n"
            << false;
        QTest::newRow("line that takes no byte")
            << QStringList{"--mode", "stall"} << Setup::Plain << "ld=1"
            << "Error while trying to send command ld=1: the device did not take the command "
               "within 2 s\n"
            << false;
        // What arrived before the failure stays shown, and the error starts on a line of its own.
        QTest::newRow("device vanishing mid-reply")
            << QStringList{"--mode", "vanish"} << Setup::Plain << "version?"
            << "partial da\nError while trying to read from device: The device {port} stopped "
               "answering: it was disconnected or switched off.\n"
            << false;
        QTest::newRow("port held by another program")
            << QStringList{} << Setup::PortHeldElsewhere << "ld=1"
            << "Can not connect to Port {port}. The device is busy. Used by another resource "
               "probably.\n\n"
            << false;
        QTest::newRow("port gone between listing and opening")
            << QStringList{} << Setup::DeviceGone << "ld=1"
            << "Can not connect to Port {port}. The device is not available anymore. Device "
               "switched off probably.\n\n"
            << false;
        QTest::newRow("every byte value") << QStringList{"--mode", "bytes"} << Setup::Plain << "ld?"
                                          << every_byte_but_cr() + "\n\n"
                                          << false;
        QTest::newRow("32 characters in Debug mode")
            << QStringList{} << Setup::Debug << QString(32, u'x') << "invalid command!\n\n"
            << false;
        // One character more than the row above, and the answer changes: the pair pins the limit
        // at 32. The double space is compared like the rest.
        QTest::newRow("33 characters in Debug mode")
            << QStringList{} << Setup::Debug << QString(33, u'x')
            << "Error 4: command  not accepted \n\n"
            << false;
        // With U+200B and U+00A0 dropped the command is "lht?". The row compares an exact reading,
        // hence --steady.
        QTest::newRow("invisible characters outside ASCII dropped")
            << QStringList{"--steady"} << Setup::Plain << QStringLiteral("lht\u200b?\u00a0")
            << QStringLiteral("lht\t31.5\u00b0C\n\n") << false;
        QTest::newRow("visible character outside ASCII refused")
            << QStringList{} << Setup::Plain << QStringLiteral("lht\u00f6?")
            << QStringLiteral("Not sent: \"\u00f6\" (U+00F6) cannot be sent to the controller. "
                              "Type the command in plain ASCII.\n\n")
            << false;
        QTest::newRow("carriage return refused in Debug mode")
            << QStringList{} << Setup::Debug << QStringLiteral("ld=1\rfoo?bar")
            << QStringLiteral("Not sent: U+000D cannot be sent to the controller. Type the "
                              "command in plain ASCII.\n\n")
            << false;
        QTest::newRow("control character refused")
            << QStringList{} << Setup::Plain << QStringLiteral("ld=1\x01")
            << QStringLiteral("Not sent: U+0001 cannot be sent to the controller. Type the "
                              "command in plain ASCII.\n\n")
            << false;
        // The same command as in the row above, which is refused outside Debug mode; a carriage
        // return is refused even in it.
        QTest::newRow("control character sent in Debug mode")
            << QStringList{} << Setup::Debug << QStringLiteral("ld=1\x01")
            << "data format error!\n\n"
            << false;
    }

    void fault()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(Setup, setup);
        QFETCH(QString, command);
        QFETCH(QString, shown);
        QFETCH(bool, prefix_only);

        // Held by pointer so that the device can be taken away in the middle of the test; the
        // healthy one lives to the end.
        auto faulty = std::make_unique<SimulatorProcess>(device_mode);
        SimulatorProcess healthy;
        QVERIFY(faulty->started() && healthy.started());
        // Kept as a copy, since the name is still needed after the simulator may have been
        // destroyed.
        const QString port = faulty->device();
        shown.replace("{port}", port);

        // The order matters: the faulty port comes first and is used first, and index 1 below
        // selects the healthy one.
        RealConsole console({port, healthy.device()});
        console.set_debug(setup == Setup::Debug);
        console.clear_received();
        // Declared outside the if so that the port stays open through the exchange and the
        // descriptor count after it.
        std::unique_ptr<SerialPort> held;
        QtSerialFacility other_program;
        if (setup == Setup::PortHeldElsewhere)
            held = other_program.open(port, link_settings(standard_timeout_s), {});
        // Only now, with the port already listed in the console, does the device go away.
        if (setup == Setup::DeviceGone)
            faulty.reset();

        QElapsedTimer clock;
        clock.start();
        const QString received = console.send(command);
        if (prefix_only) {
            // On failure only 300 characters are printed, as the reply may run up to the limit.
            QVERIFY2(received.startsWith(shown), qPrintable(received.left(300)));
            QVERIFY2(received.endsWith(message::reply_cut_bytes(reply_limit_bytes) + '\n'),
                     qPrintable(received.right(300)));
        } else
            QCOMPARE(received, shown);
        QVERIFY2(clock.elapsed() < 15000, "the cycle ended in the time its timeouts imply");
        // When the port is held, the one descriptor allowed is that of `held`; a second would be
        // the console's.
        QCOMPARE(open_descriptors_on(port), held ? 1 : 0);

        // The window goes on working with a healthy controller.
        console.window->findChild<QComboBox*>("port_selector")->setCurrentIndex(1);
        console.clear_received();
        QCOMPARE(console.send("ld=1"), QStringLiteral("done\n\n"));
        QCOMPARE(open_descriptors_on(healthy.device()), 0);
    }

    // The same window, with its port selection untouched, must work again once a device returns
    // under the old name.
    void device_back_after_vanishing()
    {
        auto first = std::make_unique<SimulatorProcess>(QStringList{"--mode", "vanish"});
        QVERIFY(first->started());
        const QString port = first->device();
        RealConsole console({port});
        QVERIFY(console.send("version?").contains("stopped answering"));
        // The first simulator has to be gone before the next one starts, or its terminal number
        // would still be taken.
        QVERIFY(first->wait_for_exit(5000));
        first.reset();
        // The kernel hands out the lowest free terminal number, so the device comes back
        // under the same name as long as nothing else took it meanwhile.
        SimulatorProcess back;
        QVERIFY(back.started());
        // The console was given only the old name, so under another one there is nothing to test
        // and the run counts as skipped.
        if (back.device() != port)
            QSKIP("another program took the terminal number meanwhile");
        console.clear_received();
        QCOMPARE(console.send("ld=1"), QStringLiteral("done\n\n"));
    }
};

QTEST_MAIN(TestFaultCatalogue)
#include "test_fault_catalogue.moc"
