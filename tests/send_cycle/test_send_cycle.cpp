// The send cycle through a fake serial facility: acceptance as the operator sees it, the
// order of the errors, the wait, the reply, failures, and the port closed on every path; the
// port listing and Save Received as actions of the cycle, without a window.

#include "base/messages.h"
#include "commands/acceptance.h"
#include "send_cycle/port_lister.h"
#include "send_cycle/received_save.h"
#include "support/console_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace std::chrono_literals;

namespace {

// A send cycle on its own, on a line over the fake facility.
struct CycleFixture {
    explicit CycleFixture(QStringList ports)
    {
        facility.ports = std::move(ports);
        line = std::make_unique<SerialLine>(shared_facility, QStringList{});
        cycle = std::make_unique<SendCycle>(*line, catalogue, port);
    }
    ~CycleFixture()
    {
        cycle.reset();
        line.reset(); // before the facility it uses
    }
    bool settle() const
    {
        return QTest::qWaitFor([this] { return !cycle->busy(); }, 20000);
    }

    std::shared_ptr<FakeFacility> shared_facility = std::make_shared<FakeFacility>();
    FakeFacility& facility = *shared_facility;
    std::unique_ptr<SerialLine> line;
    const CommandCatalogue catalogue = command_catalogue();
    PortSelection port;
    std::unique_ptr<SendCycle> cycle;
};

// Appends what a flow shows in the Received pane to `told`, as "add: text" or "override: text".
template <typename Flow> void record_outputs(Flow& flow, QStringList& told)
{
    QObject::connect(&flow, &Flow::output, [&told](DisplayMode mode, const QString& text) {
        told.append((mode == DisplayMode::Add ? "add: " : "override: ") + text);
    });
}

} // namespace

class TestSendCycle : public QObject {
    Q_OBJECT

private slots:
    void accepted_command_is_exchanged()
    {
        ConsoleFixture console;
        console.facility.next_script = {{5ms,
                                         "lht\t31.5\xb0"
                                         "C\r\n",
                                         std::nullopt}};
        console.send(QStringLiteral("lht?\u200b")); // the zero-width space is dropped
        QCOMPARE(console.received(), QStringLiteral("lht\t31.5\u00b0C\n\n"));
        QCOMPARE(console.facility.opened.size(), size_t(1));
        const FakePortRecord& port = *console.facility.opened[0];
        QCOMPARE(port.name, QStringLiteral("/dev/fake0"));
        QCOMPARE(port.writes, QByteArrayList{"lht?\r"});
        QCOMPARE(port.settings.timeout_s, 1);
        QCOMPARE(port.input_discards, 2); // before the request and after the reply
        QCOMPARE(port.closes, 1);
        QCOMPARE(console.facility.pauses, std::vector<double>{0.1});
        QCOMPARE(console.pane("port_properties_pane")->toPlainText(),
                 QStringLiteral("Baud: \t19200\nByte: \t8\nTimeout:\t1\nStopbit: \t1"));
        QCOMPARE(console.pane("firmware_pane")->toPlainText(),
                 QStringLiteral("commands from firmware: V11AEe"));
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), QStringLiteral("lht?\n"));
        QVERIFY(console.entry()->text().isEmpty());
    }

    // Each command that went to the controller is told with the first line the Received pane
    // shows of it: the reply's, or the failure's; a refused one is not told.
    void exchanged_with_its_first_line_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("told");
        const QStringList fake{"/dev/fake0"};
        QTest::newRow("two-line reply") << fake << QByteArray("state\tstandby\r\nmode\tpulsed\r\n")
                                        << "state?" << QStringList{"state?: state\tstandby"};
        QTest::newRow("no reply") << fake << QByteArray() << "lht?"
                                  << QStringList{"lht?: " + message::error_2.section(u'\n', 0, 0)};
        QTest::newRow("no port") << QStringList{} << QByteArray() << "lht?"
                                 << QStringList{"lht?: " + message::error_5.section(u'\n', 0, 0)};
        QTest::newRow("refused") << fake << QByteArray() << "LHT?" << QStringList{};
    }
    void exchanged_with_its_first_line()
    {
        QFETCH(QStringList, ports);
        QFETCH(QByteArray, reply);
        QFETCH(QString, command);
        QFETCH(QStringList, told);
        CycleFixture fixture(ports);
        fixture.facility.answer = [&](const QByteArray&) { return reply; };
        QStringList exchanged;
        connect(fixture.cycle.get(), &SendCycle::exchanged,
                [&](const QString& sent, const QString& first_line) {
                    exchanged.append(sent + ": " + first_line);
                });
        fixture.cycle->send(command, {});
        QVERIFY(fixture.settle());
        QCOMPARE(exchanged, told);
    }

    // A setting is accepted wherever its fragment stands in the input.
    void setting_matched_inside_the_input_is_exchanged()
    {
        ConsoleFixture console;
        console.send("state=1");
        QCOMPARE(console.facility.opened.size(), size_t(1));
        QCOMPARE(console.facility.opened[0]->writes, QByteArrayList{"state=1\r"});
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
        QTest::newRow("only invisible non-ascii")
            << QStringLiteral("\u200b\u00a0") << false << "-\n"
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
        QCOMPARE(console.window->recall().cursor().has_value(),
                 !std::get<QString>(clean_input(input, debug)).isEmpty());
        QVERIFY(console.facility.opened.empty());
        QCOMPARE(console.pane("firmware_pane")->toPlainText(),
                 QStringLiteral("commands from firmware: V11AEe"));
    }

    // Characters outside plain ASCII, line breaks and controls: what reaches the port, or the
    // refusal and no port at all; the Transmitted pane and the recall list keep the input as
    // typed when it is refused, so that Up brings it back.
    void characters_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QByteArrayList>("written"); // empty: no port opened
        QTest::addColumn<QString>("transmitted");

        const auto not_sent = [](const QString& named) {
            return "Not sent: " + named +
                   " cannot be sent to the controller. Type the command in plain ASCII.\n\n";
        };
        const QString done = QStringLiteral("done\n\n");
        const QString with_escape = QStringLiteral("ld=1\x1b") + "foo";
        const QString with_nul = "ld=1" + QString(QChar(u'\0')) + "foo";
        const QString mix = QStringLiteral("\u00a0te=\u22125\u00b5\x1b\u2212\r\u00b5");
        for (const bool debug : {false, true}) {
            const auto row = [debug](const char* name, const QString& input) -> QTestData& {
                const QByteArray tag = QByteArray(name) + (debug ? ", Debug" : "");
                return QTest::newRow(tag.constData()) << input << debug;
            };
            row("minus in a setting", QStringLiteral("te=\u22125"))
                << QStringLiteral("Not sent: \"\u2212\" (U+2212) cannot be sent to the controller. "
                                  "Type the command in plain ASCII.\n\n")
                << QByteArrayList{} << QStringLiteral("te=\u22125\n");
            row("micro in a setting", QStringLiteral("te=2\u00b55"))
                << not_sent(QStringLiteral("\"\u00b5\" (U+00B5)")) << QByteArrayList{}
                << QStringLiteral("te=2\u00b55\n");
            row("umlaut in a query", QStringLiteral("lht\u00f6?"))
                << not_sent(QStringLiteral("\"\u00f6\" (U+00F6)")) << QByteArrayList{}
                << QStringLiteral("lht\u00f6?\n");
            row("micro in a query", QStringLiteral("\u00b5ld?"))
                << not_sent(QStringLiteral("\"\u00b5\" (U+00B5)")) << QByteArrayList{}
                << QStringLiteral("\u00b5ld?\n");
            row("zero-width space dropped", QStringLiteral("ld=\u200b1"))
                << done << QByteArrayList{"ld=1\r"} << "ld=1\n";
            row("non-breaking space dropped", QStringLiteral("lht?\u00a0"))
                << done << QByteArrayList{"lht?\r"} << "lht?\n";
            // A carriage return or line feed shows as a line break in the Transmitted pane.
            row("carriage return", "ld=1\rfoo?bar")
                << not_sent("U+000D") << QByteArrayList{} << "ld=1\nfoo?bar\n";
            row("next line", QStringLiteral("ld=1\u0085foo?bar"))
                << not_sent("U+0085") << QByteArrayList{} << QStringLiteral("ld=1\u0085foo?bar\n");
            row("line feed", "ld=1\nfoo?bar")
                << not_sent("U+000A") << QByteArrayList{} << "ld=1\nfoo?bar\n";
            // The other ASCII controls go out in Debug mode only.
            for (const auto& [input, code] : {std::pair{with_escape, QStringLiteral("U+001B")},
                                              std::pair{with_nul, QStringLiteral("U+0000")}}) {
                QTestData& data = row(code == u"U+0000" ? "NUL" : "escape", input);
                if (debug)
                    data << done << QByteArrayList{input.toLatin1() + '\r'} << input + '\n';
                else
                    data << not_sent(code) << QByteArrayList{} << input + '\n';
            }
            row("mix, each once in order of first appearance", mix)
                << not_sent(QStringLiteral("\"\u2212\" (U+2212), \"\u00b5\" (U+00B5), ") +
                            (debug ? "U+000D" : "U+001B, U+000D"))
                << QByteArrayList{} << QStringLiteral("\u00a0te=\u22125\u00b5\x1b\u2212\n\u00b5\n");
        }
    }

    void characters()
    {
        QFETCH(QString, input);
        QFETCH(bool, debug);
        QFETCH(QString, received);
        QFETCH(QByteArrayList, written);
        QFETCH(QString, transmitted);
        ConsoleFixture console;
        console.facility.next_script = {{5ms, "done\r\n", std::nullopt}};
        if (debug)
            console.find<QCheckBox>("debug_check_box")->click();
        console.window->clear_received();
        console.send(input);

        QCOMPARE(console.received(), received);
        if (written.isEmpty()) {
            QVERIFY(console.facility.opened.empty());
            QVERIFY(console.facility.pauses.empty());
        } else {
            QCOMPARE(console.facility.opened.size(), size_t(1));
            QCOMPARE(console.facility.opened[0]->writes, written);
        }
        // As held, the non-breaking space included; a paragraph break reads as a line feed.
        const QString pane = console.pane("transmitted_pane")->document()->toRawText();
        QCOMPARE(QString(pane).replace(QChar::ParagraphSeparator, u'\n'), transmitted);
        QCOMPARE(console.pane("firmware_pane")->toPlainText(),
                 QStringLiteral("commands from firmware: V11AEe"));
        QVERIFY(console.entry()->text().isEmpty());
        // Up brings back what was recorded: the input as typed when refused, else as sent.
        const QString recalled =
            written.isEmpty() ? input : QString::fromLatin1(written[0].chopped(1));
        QCOMPARE(console.window->recall().entries(), QStringList{recalled});
        console.window->walk_recall(Qt::Key_Up);
        QCOMPARE(console.entry()->text(), recalled);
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
        QVERIFY(console.facility.pauses.empty());
    }

    // A line that never takes the request: the cycle ends without waiting or reading.
    void line_that_does_not_take_the_command()
    {
        ConsoleFixture console;
        console.facility.prepare_port = [](FakePort& port) { port.line_takes = 1h; };
        console.send("ld=1");
        QCOMPARE(console.received(),
                 QStringLiteral("Error while trying to send command ld=1: the device did not take "
                                "the command within 2 s\n"));
        QCOMPARE(console.facility.clock.now, 2s);
        QVERIFY(console.facility.pauses.empty());
        QCOMPARE(console.facility.opened[0]->input_discards, 1); // before the request only
        QCOMPARE(console.facility.opened[0]->closes, 1);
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
        ConsoleFixture console;
        if (override)
            console.find<QCheckBox>("clear_check_box")->click();
        console.facility.prepare_port = [](FakePort& port) {
            port.fail_on_write = [] { throw std::runtime_error("bad state"); };
        };
        console.send("ld=1");
        QCOMPARE(console.received(), received);
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    void overlong_reply_is_cut_with_a_message()
    {
        ConsoleFixture console;
        const QByteArray line = "data 000123\r\n";
        for (int i = 0; i < 6000; ++i)
            console.facility.next_script.push_back({std::chrono::milliseconds(i), line, {}});
        console.send("f?");
        const QString text = console.received();
        // The reply so far and the notice that ends it, as one output.
        QVERIFY(text.startsWith("data 000123\ndata 000123\n"));
        QVERIFY(text.endsWith(
            QStringLiteral("\nReply cut after 65536 bytes: the device did not fall silent.\n\n")));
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
        ConsoleFixture console;
        if (debug_timeout_s) {
            console.find<QCheckBox>("debug_check_box")->click();
            console.find<QSlider>("timeout_slider")->setValue(debug_timeout_s * 100);
            console.window->clear_received();
        }
        const auto read_ends = 100ms + std::chrono::seconds(limit_s); // after the 0.1 s wait
        QByteArray read;
        for (int i = 1; i < 200; ++i) {
            const QByteArray byte(1, "drip\r\n"[i % 6]);
            const std::chrono::milliseconds at(900 * i);
            console.facility.next_script.push_back({at, byte, {}});
            if (at <= read_ends)
                read += byte;
        }
        console.send("version?");
        QCOMPARE(console.received(),
                 QString::fromLatin1(read).remove('\r') + '\n' +
                     QStringLiteral("Reply cut after %1 s: the device did not fall silent.\n\n")
                         .arg(limit_s));
        QCOMPARE(console.facility.clock.now, read_ends);
        QCOMPARE(console.facility.opened[0]->closes, 1);
    }

    // Escape in the main window, a close of it by the window manager, or a close asked for
    // (as a signal does), made at 3 s into the read or during the wait before it: the port is
    // closed, the reply so far shown together with the cancel message. Typing goes to the
    // entry at once; a Send made before a close is dropped with it.
    void exchange_cancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("in_pause");
        QTest::addColumn<bool>("closes_window");
        QTest::newRow("Escape during the read") << "Escape" << false << false;
        QTest::newRow("Escape during the wait") << "Escape" << true << false;
        QTest::newRow("window manager's close") << "close" << false << true;
        QTest::newRow("close asked for") << "close asked for" << false << true;
    }

    void exchange_cancelled()
    {
        QFETCH(QString, how);
        QFETCH(bool, in_pause);
        QFETCH(bool, closes_window);
        ConsoleFixture console;
        console.show();
        QWindow* window = console.window->windowHandle();
        for (int i = 1; i < 200; ++i)
            console.facility.next_script.push_back({std::chrono::milliseconds(900 * i), "a\n", {}});
        console.facility.hold(in_pause ? 50ms : 3s);

        console.click_send("version?");
        console.wait_until_held();
        for (const char key : QByteArray("ld=1"))
            QTest::keyClick(window, key);
        QCOMPARE(console.entry()->text(), QStringLiteral("ld=1")); // typing is not held
        if (how == "Escape") {
            QTest::keyClick(window, Qt::Key_Escape);
            QTest::keyClick(window, '0');
        } else {
            QTest::keyClick(window, Qt::Key_Return);
            if (how == "close")
                window->close();
            else
                console.window->close();
        }
        console.settle();
        const bool visible = console.window->isVisible();
        const QString entry_text = console.entry()->text();
        const QString received = console.received();
        const QString transmitted = console.pane("transmitted_pane")->toPlainText();
        // As the program ends: the window goes, then the line, and the port is closed by then.
        console.window.reset();
        console.line.reset();

        const QString reply_so_far = in_pause ? QString() : QStringLiteral("a\na\na\n");
        QCOMPARE(received, closes_window && !in_pause
                               ? QString() // the window went before the reply came
                               : reply_so_far + "Exchange cancelled: the port was closed.\n\n");
        QCOMPARE(console.facility.opened.size(), size_t(1));
        QCOMPARE(console.facility.opened[0]->closes, 1);
        QCOMPARE(console.facility.clock.now, in_pause ? 50ms : 3000ms); // no waiting on
        QCOMPARE(transmitted, QStringLiteral("version?\n"));
        QCOMPARE(visible, !closes_window);
        QCOMPARE(entry_text, closes_window ? QString() : QStringLiteral("ld=10"));
    }

    // What the operator does during an exchange runs after it, in the order made: each action
    // shows what it shows after the exchange's reply, with the settings of its own moment.
    void actions_during_an_exchange_run_after_it_in_order()
    {
        ConsoleFixture console({"/dev/a", "/dev/b"});
        console.find<QComboBox>("port_selector")->setCurrentIndex(0);
        console.facility.next_script = {{5ms, "reply\r\n", std::nullopt}};
        console.facility.hold(50ms);
        console.log_path = QDir::temp().filePath("tavro-order-test.txt");
        QFile::remove(console.log_path);

        console.click_send("te?");
        console.wait_until_held();
        console.click_send("ld?");                           // an exchange queued behind
        console.find<QCheckBox>("clear_check_box")->click(); // the mode changes at once...
        console.find<QCheckBox>("clear_check_box")->click(); // ...and back
        console.click_send("LHT?"); // refused: its message comes after ld?'s reply
        console.find<QPushButton>("save_button")->click();
        console.find<QPushButton>("clear_received_button")->click();
        console.click_send(QStringLiteral("te=\u22125"));
        console.facility.ports = {"/dev/c"};
        console.find<QPushButton>("update_ports_button")->click();
        QVERIFY(console.window->send_cycle().busy());
        QVERIFY(QApplication::overrideCursor()); // the busy pointer
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QCOMPARE(console.received(), QString()); // nothing shown yet
        QVERIFY(console.entry()->text().isEmpty());
        console.facility.release();
        console.settle();

        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(console.facility.opened.size(), size_t(2));
        QCOMPARE(console.facility.opened[0]->writes, QByteArrayList{"te?\r"});
        QCOMPARE(console.facility.opened[1]->writes, QByteArrayList{"ld?\r"});
        QCOMPARE(console.facility.opened[1]->name, QStringLiteral("/dev/a")); // as selected then
        // The log holds what the pane held when Save came: both replies and the refusal.
        QFile log(console.log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()),
                 "Error 4: command  not accepted \n\nreply\n\nreply\n");
        log.remove();
        // Clear Received emptied it; then the refusal and Update Ports came.
        QCOMPARE(console.received(),
                 QStringLiteral("COM port list updated \n\nNot sent: \"\u2212\" (U+2212) "
                                "cannot be sent to the controller. Type the command in plain "
                                "ASCII.\n\n"));
        QCOMPARE(console.window->selected_port(), QStringLiteral("/dev/c"));
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(),
                 QStringLiteral("te=\u22125\nLHT?\nld?\nte?\n"));
    }

    // Escape means stop: the exchange under way ends and the sends made during it are not
    // made, each told in order; the other actions still run. A send made after Escape goes.
    void escape_drops_the_sends_waiting_behind()
    {
        ConsoleFixture console;
        console.show();
        console.facility.next_script = {{5ms, "a\r\n", std::nullopt},
                                        {900ms, "b\r\n", std::nullopt}};
        console.facility.hold(500ms);

        console.click_send("version?");
        console.wait_until_held();
        console.click_send("ld=1");
        console.find<QPushButton>("clear_transmitted_button")->click();
        console.click_send("te?");
        console.click_send("LHT?");
        QTest::keyClick(console.window->windowHandle(), Qt::Key_Escape);
        console.click_send("ts?");
        console.settle();

        QCOMPARE(console.facility.opened.size(), size_t(2)); // version? and ts?: never ld=1
        QCOMPARE(console.facility.opened[0]->writes, QByteArrayList{"version?\r"});
        QCOMPARE(console.facility.opened[1]->writes, QByteArrayList{"ts?\r"});
        QCOMPARE(
            console.received(),
            QStringLiteral("a\nb\n\n"
                           "Error 4: command  not accepted \n\n"
                           "Not sent: \"te?\" was waiting when the exchange was cancelled.\n\n"
                           "Not sent: \"ld=1\" was waiting when the exchange was cancelled.\n\n"
                           "a\nExchange cancelled: the port was closed.\n\n"));
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(),
                 QStringLiteral("ts?\nLHT?\nte?\n"));
    }

    // A Send waiting behind another requester's exchange (a Monitor poll) is dropped by Escape
    // and told, never swallowed; the poll itself runs to its end.
    void escape_behind_a_poll_tells_the_dropped_send()
    {
        ConsoleFixture console;
        console.show();
        console.facility.answer = answer_by_name;
        console.facility.hold(50ms);
        ExchangeRequest poll;
        poll.command = "te?";
        poll.settings.port = "/dev/fake0";
        poll.requester = Requester::Monitor;
        console.line->request_exchange(poll, console.line.get(), [](const ExchangeOutcome&) {});
        console.wait_until_held();
        console.click_send("version?");
        QTest::keyClick(console.window->windowHandle(), Qt::Key_Escape);
        console.facility.release();
        console.settle();

        QCOMPARE(console.facility.opened.size(), size_t(1));
        QCOMPARE(console.facility.opened[0]->writes, QByteArrayList{"te?\r"});
        QCOMPARE(console.received(),
                 QStringLiteral(
                     "Not sent: \"version?\" was waiting when the exchange was cancelled.\n\n"));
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
        QCOMPARE(console.facility.pauses, std::vector<double>{0.25});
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
        QCOMPARE(console.facility.pauses.back(), 0.1);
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

    // The port listing as an action of the cycle: what it tells the window to offer and show.
    void port_listing_data()
    {
        QTest::addColumn<bool>("at_start");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("told");
        const QString failed = "add: Error while trying to retrieve COM port list: no bus";
        QTest::newRow("start-up") << true << QStringList{"/dev/a", "/dev/b"} << false
                                  << QStringList{"at start: /dev/a /dev/b"};
        QTest::newRow("start-up, none")
            << true << QStringList{} << false << QStringList{"at start: "};
        QTest::newRow("start-up, listing fails")
            << true << QStringList{"/dev/a"} << true << QStringList{failed};
        QTest::newRow("update") << false << QStringList{"/dev/c"} << false
                                << QStringList{"replaced: /dev/c", "add: COM port list updated \n"};
        QTest::newRow("update, none") << false << QStringList{} << false
                                      << QStringList{"add: Error 1: no COM ports found \n"};
        QTest::newRow("update, listing fails")
            << false << QStringList{"/dev/c"} << true << QStringList{failed};
    }

    void port_listing()
    {
        QFETCH(bool, at_start);
        QFETCH(QStringList, ports);
        QFETCH(bool, fails);
        QFETCH(QStringList, told);
        CycleFixture fixture(ports);
        if (fails)
            fixture.facility.list_failure = SerialError(SerialError::Kind::Other, "no bus");
        PortLister lister(*fixture.cycle, *fixture.line);
        QStringList shown;
        record_outputs(lister, shown);
        connect(&lister, &PortLister::listed_at_start, [&shown](const QStringList& listed) {
            shown.append("at start: " + listed.join(u' '));
        });
        connect(&lister, &PortLister::ports_replaced, [&shown](const QStringList& listed) {
            shown.append("replaced: " + listed.join(u' '));
        });

        if (at_start)
            lister.list_at_start(DisplayMode::Add);
        else
            lister.update(DisplayMode::Add);
        QVERIFY(fixture.cycle->busy()); // a Send made now waits for the listing
        QVERIFY(fixture.settle());
        QCOMPARE(shown, told);
    }

    // A Send lists the ports before its exchange unless their mark shows them unchanged since a
    // listing found some: the start-up listing, or an earlier Send's.
    void send_lists_ports_when_they_may_have_changed_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("mark_moves");
        QTest::addColumn<int>("listings");     // by the two Sends after the start-up listing
        QTest::addColumn<QStringList>("told"); // by the two Sends
        const QString reply = "add: done\n";
        const QString error_5 = "add: Error 5: no ports found \n";
        QTest::newRow("unchanged since ports were found")
            << QStringList{"/dev/fake0"} << false << 0 << QStringList{reply, reply};
        QTest::newRow("changed before each Send")
            << QStringList{"/dev/fake0"} << true << 2 << QStringList{reply, reply};
        QTest::newRow("none found") << QStringList{} << false << 2 << QStringList{error_5, error_5};
    }

    void send_lists_ports_when_they_may_have_changed()
    {
        QFETCH(QStringList, ports);
        QFETCH(bool, mark_moves);
        QFETCH(int, listings);
        QFETCH(QStringList, told);
        CycleFixture fixture(ports);
        fixture.port.set_port(QStringLiteral("/dev/fake0"));
        fixture.facility.answer = [](const QByteArray&) { return QByteArray("done\r\n"); };
        int mark = 0;
        fixture.cycle->set_ports_mark([&mark] { return QByteArray::number(mark); });
        PortLister lister(*fixture.cycle, *fixture.line);
        lister.list_at_start(DisplayMode::Add);
        QVERIFY(fixture.settle());
        QCOMPARE(fixture.facility.listings.load(), 1);

        QStringList shown;
        record_outputs(*fixture.cycle, shown);
        for (int i = 0; i < 2; ++i) {
            if (mark_moves)
                ++mark;
            fixture.cycle->send(QStringLiteral("ld=1"), SendSettings{});
            QVERIFY(fixture.settle());
        }
        QCOMPARE(fixture.facility.listings.load() - 1, listings);
        QCOMPARE(shown, told);
    }

    // Save Received as an action of the cycle: the pane's text as it is when the save's turn
    // comes is written to the path asked for then; a failure is shown, a cancel shows nothing.
    void received_save_data()
    {
        QTest::addColumn<QString>("target"); // empty: cancelled; "-": no dialog at all
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("told"); // {dir}: the directory the log goes into
        QTest::newRow("written") << "log.txt"
                                 << "later\n"
                                 << QStringList{};
        QTest::newRow("cancelled") << ""
                                   << "" << QStringList{};
        QTest::newRow("no dialog") << "-"
                                   << "" << QStringList{};
        QTest::newRow("missing directory")
            << "gone/log.txt"
            << ""
            << QStringList{"override: Error while accessing file: No such file or directory: "
                           "{dir}/gone/log.txt"};
    }

    void received_save()
    {
        QFETCH(QString, target);
        QFETCH(QString, written);
        QFETCH(QStringList, told);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CycleFixture fixture({});
        QString pane_text = "earlier\n";
        int asked = 0;
        ReceivedSave::AskPath ask_path;
        if (target != "-") {
            ask_path = [&](const std::function<void(const QString&)>& chosen) {
                ++asked;
                chosen(target.isEmpty() ? QString() : dir.filePath(target));
            };
        }
        ReceivedSave save(*fixture.cycle, ask_path, [&pane_text] { return pane_text; });
        QStringList shown;
        record_outputs(save, shown);

        // The save waits behind an action under way; the pane changes meanwhile.
        SendCycle::Done finish_earlier;
        fixture.cycle->run_in_turn([&](const SendCycle::Done& done) { finish_earlier = done; });
        save.save(DisplayMode::Override);
        pane_text = "later\n";
        QCOMPARE(asked, 0);
        finish_earlier();
        QVERIFY(fixture.settle());

        QCOMPARE(asked, target == "-" ? 0 : 1);
        QCOMPARE(shown, told.replaceInStrings("{dir}", dir.path()));
        QFile log(dir.filePath("log.txt"));
        QCOMPARE(log.exists(), !written.isEmpty());
        if (!written.isEmpty()) {
            QVERIFY(log.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromLocal8Bit(log.readAll()), written);
        }
    }
};

QTEST_MAIN(TestSendCycle)
#include "test_send_cycle.moc"
