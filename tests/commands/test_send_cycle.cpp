// The send cycle through a fake serial facility: acceptance as the operator sees it, the
// order of the errors, the wait, the reply, failures, and the port closed on every path.

#include "commands/acceptance.h"
#include "support/console_fixture.h"
#include "support/trace_capture.h"

#include <QTest>

using namespace std::chrono_literals;

class TestSendCycle : public QObject {
    Q_OBJECT

private slots:
    void accepted_command_is_exchanged()
    {
        TraceCapture trace;
        ConsoleFixture console;
        console.facility.next_script = {{5ms,
                                         "lht\t31.5\xb0"
                                         "C\r\n",
                                         std::nullopt}};
        console.send(QStringLiteral("lht\u00f6?"));
        QCOMPARE(console.received(), QStringLiteral("lht\t31.5\u00b0C\n\n"));
        QCOMPARE(console.facility.opened.size(), size_t(1));
        const FakePortRecord& port = *console.facility.opened[0];
        QCOMPARE(port.name, QStringLiteral("/dev/fake0"));
        QCOMPARE(port.writes, QByteArrayList{"lht?\r"});
        QCOMPARE(port.settings.timeout_s, 1);
        QCOMPARE(port.input_discards, 2); // before the request and after the reply
        QCOMPARE(port.closes, 1);
        QCOMPARE(console.waits, std::vector<double>{0.1});
        QCOMPARE(console.pane("port_properties_pane")->toPlainText(),
                 QStringLiteral("Baud: \t19200\nByte: \t8\nTimeout:\t1\nStopbit: \t1"));
        QCOMPARE(console.pane("firmware_pane")->toPlainText(),
                 QStringLiteral("commands from firmware: V11AEe"));
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), QStringLiteral("lht?\n"));
        QVERIFY(console.entry()->text().isEmpty());
        QVERIFY(trace.lines.contains("to_send: lht? length: 4"));
        QVERIFY(trace.lines.contains("command accepted \nFW: V11AEe"));
    }

    void setting_command_traces_its_fragment()
    {
        TraceCapture trace;
        ConsoleFixture console;
        console.send("state=1");
        QVERIFY(trace.lines.contains("from liste2:  te="));
        QCOMPARE(console.facility.opened.size(), size_t(1));
    }

    // Inputs the cycle refuses, as the operator sees them.
    void refused_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QString>("transmitted");
        QTest::addColumn<QStringList>("recall");
        QTest::newRow("wrong case") << "LHT?" << false << "LHT?\n" << QStringList{"LHT?"};
        QTest::newRow("trailing blank") << "lht? " << false << "-\n" << QStringList{};
        QTest::newRow("only non-ascii") << QStringLiteral("\u00e4\u00f6") << false << "-\n"
                                        << QStringList{};
        QTest::newRow("33 chars in debug") << QString(33, u'x') << true << QString(33, u'x') + "\n"
                                           << QStringList{QString(33, u'x')};
    }

    void refused()
    {
        QFETCH(QString, input);
        QFETCH(bool, debug);
        QFETCH(QString, transmitted);
        QFETCH(QStringList, recall);
        ConsoleFixture console;
        if (debug)
            console.find<QCheckBox>("debug_check_box")->click();
        console.pane("received_pane")->clear();
        console.send(input);
        QCOMPARE(console.received(), QStringLiteral("Error 4: command  not accepted \n\n"));
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), transmitted);
        QCOMPARE(console.window->recall().entries(), recall);
        QCOMPARE(console.window->recall().cursor().has_value(), !clean_input(input).isEmpty());
        QVERIFY(console.facility.opened.empty());
        QCOMPARE(console.pane("firmware_pane")->toPlainText(),
                 QStringLiteral("commands from firmware: V11AEe"));
    }

    void debug_mode_lets_any_short_input_through()
    {
        ConsoleFixture console;
        console.find<QCheckBox>("debug_check_box")->click();
        console.send("LHT?");
        console.send(QString(32, u'x'));
        QCOMPARE(console.facility.opened.size(), size_t(2));
        QCOMPARE(console.facility.opened[1]->writes, QByteArrayList{QByteArray(32, 'x') + '\r'});
    }

    void errors_in_order()
    {
        ConsoleFixture console(QStringList{});
        console.send("");
        QCOMPARE(console.received(), QStringLiteral("Error 4: command  not accepted \n\n"));
        console.window->clear_received();
        console.send("ld=1");
        QCOMPARE(console.received(), QStringLiteral("Error 5: no ports found \n\n"));
    }

    void silent_device_gives_error_2()
    {
        ConsoleFixture console;
        console.send("version?");
        QCOMPARE(console.received(),
                 QStringLiteral("Error 2: no communication possible. Probably wrong port "
                                "selected. \n\n"));
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    void sending_failure_is_followed_by_error_2()
    {
        ConsoleFixture console;
        console.facility.prepare_port = [](FakePort& port) {
            port.fail_on_write = [] {
                throw SerialError(SerialError::Kind::Other, "write failed");
            };
        };
        console.send("ld=1");
        QCOMPARE(console.received(),
                 QStringLiteral("Error 2: no communication possible. Probably wrong port "
                                "selected. \n\nError while trying to send command ld=1: write "
                                "failed\n"));
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    void open_failure_ends_the_cycle()
    {
        ConsoleFixture console;
        console.pane("port_properties_pane")->setPlainText("earlier");
        console.facility.open_failure = SerialError(SerialError::Kind::Busy, "held");
        console.send("ld=1");
        QCOMPARE(console.received(),
                 QStringLiteral("Can not connect to Port /dev/fake0. The device is busy. Used by "
                                "another resource probably.\n\n"));
        QCOMPARE(console.pane("port_properties_pane")->toPlainText(), QStringLiteral("earlier"));
        QVERIFY(console.waits.empty());
    }

    void other_failure_shows_error_3_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<QString>("received");
        QTest::newRow("added") << false
                               << "Error message is: bad state\nError 3: check ports, device, "
                                  "connection...\n\n";
        QTest::newRow("overriden") << true << "Error message is: bad state";
    }

    void other_failure_shows_error_3()
    {
        QFETCH(bool, override);
        QFETCH(QString, received);
        TraceCapture trace;
        ConsoleFixture console;
        if (override)
            console.find<QCheckBox>("clear_check_box")->click();
        console.facility.prepare_port = [](FakePort& port) {
            port.fail_on_write = [] { throw std::runtime_error("bad state"); };
        };
        console.send("ld=1");
        QCOMPARE(console.received(), received);
        QCOMPARE(console.facility.opened[0]->closes, 1);
        QVERIFY(trace.lines.contains("exception caught:  bad state"));
    }

    void overlong_reply_is_cut_with_a_message()
    {
        ConsoleFixture console;
        const QByteArray line = "data 000123\r\n";
        for (int i = 0; i < 6000; ++i)
            console.facility.next_script.push_back({std::chrono::milliseconds(i), line, {}});
        console.send("f?");
        const QString text = console.received();
        QVERIFY(text.startsWith(
            QStringLiteral("Reply cut after 65536 bytes: the device did not fall silent.\n\n")));
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    void debug_timing_comes_from_the_sliders()
    {
        ConsoleFixture console;
        auto* debug = console.find<QCheckBox>("debug_check_box");
        auto* timeout = console.find<QSlider>("timeout_slider");
        auto* wait = console.find<QSlider>("wait_slider");
        debug->click();
        QVERIFY(timeout->isEnabled() && wait->isEnabled());
        QVERIFY(console.received().startsWith("Debug Mode Enabled! All inputs accepted. \n"));
        timeout->setValue(380);
        wait->setValue(25);
        QCOMPARE(console.find<QLabel>("timeout_label")->text(), QStringLiteral("timeout 3s"));
        QCOMPARE(console.find<QLabel>("wait_label")->text(), QStringLiteral("wait 0.2s"));
        console.send("anything");
        QCOMPARE(console.facility.opened[0]->settings.timeout_s, 3);
        QCOMPARE(console.waits, std::vector<double>{0.25});
        QCOMPARE(console.pane("port_properties_pane")->toPlainText().split('\n').at(2),
                 QStringLiteral("Timeout:\t3"));

        debug->click(); // leaving Debug mode restores the standard timing before its message
        QCOMPARE(console.window->timeout_s(), 1.0);
        QCOMPARE(console.window->wait_s(), 0.1);
        QCOMPARE(console.find<QLabel>("timeout_label")->text(), QStringLiteral("timeout 1s"));
        QCOMPARE(console.find<QLabel>("wait_label")->text(), QStringLiteral("wait 0.1s"));
        QVERIFY(!timeout->isEnabled() && !wait->isEnabled());
        QVERIFY(console.received().startsWith(
            "Debug Mode Disabled! Only listed commands accepted. \n\nError 2"));
        console.send("ld=1");
        QCOMPARE(console.facility.opened[1]->settings.timeout_s, 1);
        QCOMPARE(console.waits.back(), 0.1);
    }

    void recall_through_the_window()
    {
        ConsoleFixture console;
        for (const char* input : {"A", "B", "C"})
            console.send(input);
        QCOMPARE(console.window->recall().entries(), (QStringList{"A", "B", "C"}));
        console.window->walk_recall(Qt::Key_Up);
        QCOMPARE(console.entry()->text(), QStringLiteral("C"));
        console.window->clear_transmitted();
        QVERIFY(console.pane("transmitted_pane")->toPlainText().isEmpty());
        console.entry()->setText("typed");
        console.window->walk_recall(Qt::Key_Up);
        console.window->walk_recall(Qt::Key_Down);
        QCOMPARE(console.entry()->text(), QStringLiteral("typed"));
    }
};

QTEST_MAIN(TestSendCycle)
#include "test_send_cycle.moc"
