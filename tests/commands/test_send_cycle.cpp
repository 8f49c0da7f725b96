// The send cycle through a fake serial facility: acceptance as the operator sees it, the
// order of the errors, the wait, the reply, failures, and the port closed on every path.

#include "commands/acceptance.h"
#include "support/console_fixture.h"
#include "support/trace_capture.h"

#include <QTest>

using namespace std::chrono_literals;

// Sends commands through the console window over a fake serial port and a fake clock, then
// compares what the panes show with what the port recorded. Each test builds its own
// ConsoleFixture, so nothing carries over. Scripts and hooks have to be set on the facility before
// send(), which returns once the cycle has ended. The record of a port stays readable after the
// port is closed. The received pane puts new text on top, so expected texts read from the latest
// message down.
class TestSendCycle : public QObject {
    Q_OBJECT

private slots:
    void accepted_command_is_exchanged()
    {
        TraceCapture trace;
        ConsoleFixture console;
        // Bytes and the time they arrive. The literal is split after \xb0 because the C that
        // follows would otherwise be read as another hexadecimal digit.
        console.facility.next_script = {{5ms,
                                         "lht\t31.5\xb0"
                                         "C\r\n",
                                         std::nullopt}};
        console.send(QStringLiteral("lht\u00f6?"));
        // The carriage return is gone from the text shown, and a blank line follows the reply.
        QCOMPARE(console.received(), QStringLiteral("lht\t31.5\u00b0C\n\n"));
        QCOMPARE(console.facility.opened.size(), size_t(1));
        const FakePortRecord& port = *console.facility.opened[0];
        QCOMPARE(port.name, QStringLiteral("/dev/fake0"));
        QCOMPARE(port.writes, QByteArrayList{"lht?\r"});
        QCOMPARE(port.settings.timeout_s, 1);
        QCOMPARE(port.input_discards, 2); // before the request and after the reply
        QCOMPARE(port.closes, 1);
        // One wait per exchange, in seconds; 0.1 is the standard one outside Debug mode.
        QCOMPARE(console.waits, std::vector<double>{0.1});
        QCOMPARE(console.pane("port_properties_pane")->toPlainText(),
                 QStringLiteral("Baud: \t19200\nByte: \t8\nTimeout:\t1\nStopbit: \t1"));
        QCOMPARE(console.pane("firmware_pane")->toPlainText(),
                 QStringLiteral("commands from firmware: V11AEe"));
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), QStringLiteral("lht?\n"));
        QVERIFY(console.entry()->text().isEmpty());
        // The length counts the four characters of "lht?" without the carriage return that is
        // added on writing.
        QVERIFY(trace.lines.contains("to_send: lht? length: 4"));
        QVERIFY(trace.lines.contains("command accepted \nFW: V11AEe"));
    }

    void setting_command_traces_its_fragment()
    {
        TraceCapture trace;
        ConsoleFixture console;
        // Not a listed command as it stands: it passes because "te=" occurs inside it. The trace
        // names that fragment, and the port is opened as for any accepted command.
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
        // A refused command is still listed as transmitted and can still be recalled, so the
        // operator can correct it.
        QTest::newRow("wrong case") << "LHT?" << false << "LHT?\n" << QStringList{"LHT?"};
        // An input with a blank leaves a dash in the transmitted pane and nothing in the recall
        // list.
        QTest::newRow("trailing blank") << "lht? " << false << "-\n" << QStringList{};
        QTest::newRow("only non-ascii") << QStringLiteral("\u00e4\u00f6") << false << "-\n"
                                        << QStringList{};
        // Too long even for Debug mode, but it has no blank, so it is shown in full and can be
        // recalled.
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
        // Switching Debug mode on writes a message of its own to this pane, which would spoil the
        // exact comparison below.
        console.pane("received_pane")->clear();
        console.send(input);
        QCOMPARE(console.received(), QStringLiteral("Error 4: command  not accepted \n\n"));
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), transmitted);
        QCOMPARE(console.window->recall().entries(), recall);
        QCOMPARE(console.window->recall().cursor().has_value(), !clean_input(input).isEmpty());
        // The refusal comes before any port is touched.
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
        // The limit of 32 applies to the command alone; with the carriage return, 33 bytes go out.
        QCOMPARE(console.facility.opened[1]->writes, QByteArrayList{QByteArray(32, 'x') + '\r'});
    }

    void errors_in_order()
    {
        // No ports at all, yet the first send reports Error 4: acceptance is checked before the
        // ports, and Error 5 appears only for a command that passed.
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
        // No script is set, so the device never answers. The port still has to be closed, once.
        console.send("version?");
        QCOMPARE(console.received(),
                 QStringLiteral("Error 2: no communication possible. Probably wrong port "
                                "selected. \n\n"));
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    void sending_failure_is_followed_by_error_2()
    {
        ConsoleFixture console;
        // The hook receives the fake port before the exchange uses it, which is the place to make
        // its write throw.
        console.facility.prepare_port = [](FakePort& port) {
            port.fail_on_write = [] {
                throw SerialError(SerialError::Kind::Other, "write failed");
            };
        };
        console.send("ld=1");
        // The failed write does not end the cycle: it goes on to read, finds nothing and reports
        // Error 2, which lands above the earlier message.
        QCOMPARE(console.received(),
                 QStringLiteral("Error 2: no communication possible. Probably wrong port "
                                "selected. \n\nError while trying to send command ld=1: write "
                                "failed\n"));
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    void open_failure_ends_the_cycle()
    {
        ConsoleFixture console;
        // Some text to recognise later: the pane may be rewritten only once a port has been
        // opened, so it must still be there after the failure.
        console.pane("port_properties_pane")->setPlainText("earlier");
        console.facility.open_failure = SerialError(SerialError::Kind::Busy, "held");
        console.send("ld=1");
        // The wording is chosen by the kind of the error, here Busy; the error's own text "held"
        // is not shown.
        QCOMPARE(console.received(),
                 QStringLiteral("Can not connect to Port /dev/fake0. The device is busy. Used by "
                                "another resource probably.\n\n"));
        QCOMPARE(console.pane("port_properties_pane")->toPlainText(), QStringLiteral("earlier"));
        QVERIFY(console.waits.empty());
    }

    // A line that never takes the request: the cycle ends without waiting or reading.
    void line_that_does_not_take_the_command()
    {
        ConsoleFixture console;
        // An hour is far beyond the 2 s the cycle allows, so the limit is what ends the write.
        console.facility.prepare_port = [](FakePort& port) { port.line_takes = 1h; };
        console.send("ld=1");
        // Unlike a write that throws, this gives no Error 2 on top, since nothing is read
        // afterwards.
        QCOMPARE(console.received(),
                 QStringLiteral("Error while trying to send command ld=1: the device did not take "
                                "the command within 2 s\n"));
        // Exactly the limit on the fake clock; no real time is spent.
        QCOMPARE(console.facility.clock.now, 2s);
        QVERIFY(console.waits.empty());
        QCOMPARE(console.facility.opened[0]->input_discards, 1); // before the request only
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    void other_failure_shows_error_3_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<QString>("received");
        // Error 3 is written first and the text of the exception after it, hence on top.
        QTest::newRow("added") << false
                               << "Error message is: bad state\nError 3: check ports, device, "
                                  "connection...\n\n";
        // With the box checked, new text replaces the old instead of joining it, so only the last
        // message is left.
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
            // Not a SerialError, so it takes the general path with Error 3 instead of the message
            // about sending.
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
        // 13 bytes a line, so 6000 lines make 78000 bytes, past the limit of 65536. They arrive
        // within 6 s, well before the time limit could cut the reply.
        const QByteArray line = "data 000123\r\n";
        for (int i = 0; i < 6000; ++i)
            console.facility.next_script.push_back({std::chrono::milliseconds(i), line, {}});
        console.send("f?");
        const QString text = console.received();
        QVERIFY(text.startsWith(
            QStringLiteral("Reply cut after 65536 bytes: the device did not fall silent.\n\n")));
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    // A device that sends a byte every 0.9 s: the reply is cut at its time limit.
    void reply_cut_after_its_time_limit_data()
    {
        QTest::addColumn<int>("debug_timeout_s"); // 0: standard timing
        QTest::addColumn<int>("limit_s");
        QTest::newRow("standard timeout") << 0 << 60;
        QTest::newRow("Debug timeout of 9 s") << 9 << 90;
    }

    void reply_cut_after_its_time_limit()
    {
        QFETCH(int, debug_timeout_s);
        QFETCH(int, limit_s);
        TraceCapture trace;
        ConsoleFixture console;
        if (debug_timeout_s) {
            console.find<QCheckBox>("debug_check_box")->click();
            // The slider counts hundredths of a second: 9 s is 900.
            console.find<QSlider>("timeout_slider")->setValue(debug_timeout_s * 100);
            // Removes the message written on entering Debug mode, so that the pane holds only this
            // exchange.
            console.window->clear_received();
        }
        const auto read_ends = 100ms + std::chrono::seconds(limit_s); // after the 0.1 s wait
        QByteArray read;
        // Bytes come every 0.9 s, closer together than the shortest timeout of 1 s, so silence
        // never ends the read. The last is due at 179.1 s, after both limits.
        for (int i = 1; i < 200; ++i) {
            const QByteArray byte(1, "drip\r\n"[i % 6]);
            const std::chrono::milliseconds at(900 * i);
            console.facility.next_script.push_back({at, byte, {}});
            // With the standard limit the read ends at 60.1 s and takes 66 bytes, the last at 59.4
            // s. With 90 s it ends at 90.1 s and takes 100, the last at 90 s.
            if (at <= read_ends)
                read += byte;
        }
        console.send("version?");
        QCOMPARE(console.received(),
                 QStringLiteral("Reply cut after %1 s: the device did not fall silent.\n\n")
                         .arg(limit_s) +
                     QString::fromLatin1(read).remove('\r') + '\n');
        QCOMPARE(console.facility.clock.now, read_ends);
        QVERIFY(trace.lines.contains(QStringLiteral("reply cut after %1 s").arg(limit_s)));
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    // Escape in the main window, a close of it by the window manager, or a close asked for
    // (as a signal does), made at 3 s into the read or during the wait before it: the port is
    // closed, the reply so far shown, then the cancel message. Input typed before is handed on
    // after an Escape and dropped with a close.
    void exchange_cancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("in_pause");
        QTest::addColumn<bool>("closes_window");
        QTest::newRow("Escape during the read") << "Escape" << false << false;
        QTest::newRow("Escape during the wait") << "Escape" << true << false;
        QTest::newRow("window manager's close") << "close" << false << true;
        QTest::newRow("close asked for") << "close at once" << false << true;
    }

    void exchange_cancelled()
    {
        QFETCH(QString, how);
        QFETCH(bool, in_pause);
        QFETCH(bool, closes_window);
        ConsoleFixture console;
        // Has to come before windowHandle(): a widget has no native window, and so nothing to send
        // keys to, until it has been created.
        console.show();
        QWindow* window = console.window->windowHandle();
        for (int i = 1; i < 200; ++i)
            console.facility.next_script.push_back({std::chrono::milliseconds(900 * i), "a\n", {}});
        // The hooks can be called many times in one exchange; this flag makes the operator act
        // once.
        bool done = false;
        const auto operator_acts = [&] {
            // During the pause the first call acts. For the read, calls are let pass until the
            // clock has reached 3 s.
            if (done || (!in_pause && console.facility.clock.now < 3s))
                return;
            done = true;
            for (const char key : QByteArray("ld=1"))
                QTest::keyClick(window, key);
            if (how == "Escape") {
                // The 0 is typed after the Escape. Both parts of the input must reach the entry in
                // order, which gives "ld=10" below.
                QTest::keyClick(window, Qt::Key_Escape);
                QTest::keyClick(window, '0');
            } else {
                // Return would send the typed command. Only one port may have been opened at the
                // end, which shows that input is dropped with a close.
                QTest::keyClick(window, Qt::Key_Return);
                if (how == "close")
                    window->close();
                else
                    console.window->close_at_once();
            }
        };
        console.during_pause = operator_acts;
        console.facility.prepare_port = [&](FakePort& port) { port.on_wait = operator_acts; };

        console.send("version?");
        // Without this, an exchange in which the hook never ran could be mistaken for a cancelled
        // one.
        QVERIFY(done);
        // The fake waits are not sliced: the one begun at 2.7 s ran until the line at 3.6 s.
        const QString reply_so_far = in_pause ? QString() : QStringLiteral("a\na\na\na\n\n");
        // The four lines are those of 0.9, 1.8, 2.7 and 3.6 s. Cancelled in the pause, nothing has
        // been read and only the message is shown.
        QCOMPARE(console.received(),
                 QStringLiteral("Exchange cancelled: the port was closed.\n\n") + reply_so_far);
        QCOMPARE(console.facility.opened.size(), size_t(1));
        QCOMPARE(console.facility.opened[0]->closes, 1);
        QCOMPARE(console.facility.clock.now, in_pause ? 100ms : 3600ms); // no waiting on
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), QStringLiteral("version?\n"));
        QCOMPARE(console.window->isVisible(), !closes_window);
        QCOMPARE(console.entry()->text(), closes_window ? QString() : QStringLiteral("ld=10"));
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
        // 3.80 s: the label and the port both get whole seconds, cut to 3.
        timeout->setValue(380);
        // 0.25 s: the label rounds to 0.2, but the wait made below is the full 0.25.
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
        // Error 2 underneath is from the exchange of "anything", which got no answer; the mode
        // message has been put above it.
        QVERIFY(console.received().startsWith(
            "Debug Mode Disabled! Only listed commands accepted. \n\nError 2"));
        console.send("ld=1");
        // The second port opened is the one with the standard timing again.
        QCOMPARE(console.facility.opened[1]->settings.timeout_s, 1);
        QCOMPARE(console.waits.back(), 0.1);
    }

    void recall_through_the_window()
    {
        ConsoleFixture console;
        // Recall records what was sent, whatever the cycle made of it.
        for (const char* input : {"A", "B", "C"})
            console.send(input);
        QCOMPARE(console.window->recall().entries(), (QStringList{"A", "B", "C"}));
        console.window->walk_recall(Qt::Key_Up);
        QCOMPARE(console.entry()->text(), QStringLiteral("C"));
        // Clearing the transmitted pane empties the recall list with it, so the Up and Down below
        // find nothing and must leave the typed text as it is.
        console.window->clear_transmitted();
        QVERIFY(console.pane("transmitted_pane")->toPlainText().isEmpty());
        console.entry()->setText("typed");
        console.window->walk_recall(Qt::Key_Up);
        console.window->walk_recall(Qt::Key_Down);
        QCOMPARE(console.entry()->text(), QStringLiteral("typed"));
    }
};

// The window and its widgets need a QApplication, which this main provides.
QTEST_MAIN(TestSendCycle)
#include "test_send_cycle.moc"
