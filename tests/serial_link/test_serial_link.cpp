// The serial link over a fake port and a fake clock: reading until silent, decoding, opening,
// sending, listing, and what the operator and the trace are told.

#include "base/messages.h"
#include "serial_link/reply.h"
#include "serial_link/serial_link.h"
#include "support/fake_serial.h"
#include "support/trace_capture.h"

#include <QTest>

using namespace std::chrono_literals;
using Script = std::vector<ScriptedBytes>;

Q_DECLARE_METATYPE(Script)

namespace {

ScriptedBytes at(std::chrono::milliseconds when, const QByteArray& bytes)
{
    return {when, bytes, std::nullopt};
}

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT

private slots:
    void format_output_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("done") << QByteArrayList{"done\r\n"} << "done\n";
        QTest::newRow("three lines") << QByteArrayList{"a\r\n", "b\r\n", "c\r\n"} << "a\nb\nc\n";
        QTest::newRow("partial last line") << QByteArrayList{"a\r\n", "par"} << "a\npar";
        QTest::newRow("degree sign") << QByteArrayList{"te\t25.0\xb0"
                                                       "C\r\n"}
                                     << QStringLiteral("te\t25.0\u00b0C\n");
        QTest::newRow("nothing") << QByteArrayList{} << message::error_2;
    }

    void format_output()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, text);
        QCOMPARE(::format_output(lines), text);
    }

    void format_output_decodes_every_byte()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        const QString text = ::format_output(QByteArrayList{all});
        QCOMPARE(text.size(), 255); // every byte but the carriage return
        for (int b = 0; b < 256; ++b) {
            if (b != '\r')
                QVERIFY(text.contains(QChar(b)));
        }
        QCOMPARE(::format_output(std::nullopt), message::error_2);
    }

    // Replies scripted in time; the timeout is one second unless the row says otherwise.
    void read_until_silent_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<int>("silent_at_ms"); // fake time when reading stopped
        QTest::newRow("silent device") << Script{} << QByteArrayList{} << 1000;
        QTest::newRow("one line") << Script{at(5ms, "done\r\n")} << QByteArrayList{"done\r\n"}
                                  << 1005;
        QTest::newRow("lines in one chunk") << Script{at(0ms, "a\r\nb\r\nc\r\n")}
                                            << QByteArrayList{"a\r\n", "b\r\n", "c\r\n"} << 1000;
        QTest::newRow("line split over chunks")
            << Script{at(0ms, "do"), at(400ms, "ne\r\nx"), at(1300ms, "y\r\n")}
            << QByteArrayList{"done\r\n", "xy\r\n"} << 2300;
        QTest::newRow("partial last line costs a second timeout")
            << Script{at(0ms, "a\r\npar")} << QByteArrayList{"a\r\n", "par"} << 2000;
        QTest::newRow("gap of one timeout ends the line")
            << Script{at(0ms, "ab"), at(1001ms, "cd\n")} << QByteArrayList{"ab", "cd\n"} << 2001;
        QTest::newRow("slow bytes under the timeout")
            << Script{at(0ms, "d"), at(900ms, "o"), at(1800ms, "n"), at(2700ms, "e\r\n")}
            << QByteArrayList{"done\r\n"} << 3700;
        QTest::newRow("late first byte is still read")
            << Script{at(999ms, "late\r\n")} << QByteArrayList{"late\r\n"} << 1999;
        QTest::newRow("first byte after the timeout is not")
            << Script{at(1001ms, "late\r\n")} << QByteArrayList{} << 1000;
    }

    void read_until_silent()
    {
        QFETCH(Script, script);
        QFETCH(QByteArrayList, lines);
        QFETCH(int, silent_at_ms);
        FakeClock clock;
        FakePort port(clock, std::make_shared<FakePortRecord>(), script);
        const Reply reply = ::read_until_silent(port, 1s);
        QCOMPARE(reply.lines, lines);
        QVERIFY(reply.end == ReplyEnd::Silence);
        QCOMPARE(clock.now.count(), silent_at_ms);
    }

    void read_is_bounded()
    {
        struct Case {
            const char* name;
            QByteArray sent;
            qsizetype limit;
            bool cut;
            qsizetype kept;
        };
        const QByteArray line = "data 000123\r\n"; // 13 bytes
        const Case cases[] = {
            {"exactly the limit, then silent", line.repeated(4), 52, false, 52},
            {"beyond the limit", line.repeated(10), 52, true, 52},
            {"limit inside a line", line.repeated(10), 20, true, 20},
        };
        for (const Case& c : cases) {
            FakeClock clock;
            FakePort port(clock, std::make_shared<FakePortRecord>(), {at(0ms, c.sent)});
            const Reply reply = ::read_until_silent(port, 1s, {c.limit, 1h});
            QVERIFY2((reply.end == ReplyEnd::ByteLimit) == c.cut, c.name);
            QVERIFY2(reply.lines.join().size() == c.kept, c.name);
            QVERIFY2(c.sent.startsWith(reply.lines.join()), c.name);
        }
        // A device that never stops is cut without waiting for a silence.
        FakeClock clock;
        Script babble;
        for (int i = 0; i < 10000; ++i)
            babble.push_back(at(std::chrono::milliseconds(i), line));
        FakePort port(clock, std::make_shared<FakePortRecord>(), babble);
        const Reply reply = ::read_until_silent(port, 1s);
        QVERIFY(reply.end == ReplyEnd::ByteLimit);
        QCOMPARE(reply.lines.join().size(), reply_limit_bytes);
        QVERIFY(clock.now < 10000ms);
    }

    // A device that never falls silent, sending one byte every `gap`, or falling silent at
    // `silent_from`: the read ends at the time limit of the timeout at the latest.
    void read_is_bounded_in_time_data()
    {
        QTest::addColumn<int>("timeout_s");
        QTest::addColumn<int>("gap_ms");
        QTest::addColumn<int>("silent_from_ms");
        QTest::addColumn<int>("ended_at_ms");
        QTest::addColumn<bool>("cut");
        QTest::newRow("60 s at the standard timeout") << 1 << 900 << 1000000 << 60000 << true;
        QTest::newRow("ten timeouts when longer") << 9 << 8000 << 1000000 << 90000 << true;
        QTest::newRow("fell silent inside the limit") << 1 << 900 << 58600 << 59500 << false;
        QTest::newRow("limit comes before the silence") << 1 << 900 << 59500 << 60000 << true;
    }

    void read_is_bounded_in_time()
    {
        QFETCH(int, timeout_s);
        QFETCH(int, gap_ms);
        QFETCH(int, silent_from_ms);
        QFETCH(int, ended_at_ms);
        QFETCH(bool, cut);
        Script drip;
        QByteArray sent;
        for (int t = 0; t < silent_from_ms && t < 200000; t += gap_ms) {
            const QByteArray byte(1, "drip\r\n"[sent.size() % 6]);
            drip.push_back(at(std::chrono::milliseconds(t), byte));
            if (t <= ended_at_ms)
                sent += byte;
        }
        FakeClock clock;
        FakePort port(clock, std::make_shared<FakePortRecord>(), drip);
        const std::chrono::seconds timeout(timeout_s);
        const Reply reply = ::read_until_silent(port, timeout);
        QVERIFY((reply.end == ReplyEnd::TimeLimit) == cut);
        QCOMPARE(clock.now.count(), ended_at_ms);
        QCOMPARE(reply.lines.join(), sent);
        QCOMPARE(cut_notice(reply, reply_limits(timeout)),
                 cut ? QStringLiteral("Reply cut after %1 s: the device did not fall silent.\n")
                           .arg(ended_at_ms / 1000)
                     : QString());
    }

    void get_output_traces_a_cut_in_time()
    {
        TraceCapture trace;
        FakeFacility facility;
        for (int t = 0; t < 100000; t += 900)
            facility.next_script.push_back(at(std::chrono::milliseconds(t), "."));
        SerialLink link(facility, {}, [](const QString& text) { QFAIL(qPrintable(text)); });
        auto port = facility.open("/dev/fake0", link_settings(1));
        const std::optional<Reply> reply = link.get_output(*port);
        QVERIFY(reply && reply->end == ReplyEnd::TimeLimit);
        QCOMPARE(trace.lines.size(), 2);
        QCOMPARE(trace.lines.at(1), QStringLiteral("reply cut after 60 s"));
    }

    // The caller stops the wait between its slices: the reply so far is kept.
    void read_stops_when_asked()
    {
        FakeClock clock;
        Script drip;
        for (int t = 0; t < 100000; t += 900)
            drip.push_back(at(std::chrono::milliseconds(t), "a\n"));
        FakePort port(clock, std::make_shared<FakePortRecord>(), drip);
        port.between_slices = [&clock] { return clock.now < 3000ms; };
        const Reply reply = ::read_until_silent(port, 1s);
        QVERIFY(reply.end == ReplyEnd::Stopped);
        // The fake port's waits are not sliced: the one that began at 2.7 s ran until the line at
        // 3.6 s, and the next one was stopped.
        QCOMPARE(reply.lines, QByteArrayList(5, "a\n"));
        QCOMPARE(clock.now, 3600ms);
        QCOMPARE(cut_notice(reply, reply_limits(1s)), QString());
    }

    void get_output_reports_a_vanished_device()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.next_script = {at(0ms, "partial da"),
                                {10ms, {}, SerialError(SerialError::Kind::NotFound, "gone")}};
        QStringList shown;
        SerialLink link(facility, {}, [&](const QString& text) { shown.append(text); });
        auto port = facility.open("/dev/fake0", link_settings(1));
        QCOMPARE(link.get_output(*port), std::nullopt);
        QCOMPARE(shown, QStringList{"Error while trying to read from device: gone"});
        QVERIFY(trace.lines.contains("exception caught:  gone"));
    }

    void get_output_discards_and_traces_raw_lines()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.next_script = {at(0ms, "it's\t\\\xb0\r\n")};
        SerialLink link(facility, {}, [](const QString&) { QFAIL("nothing to show"); });
        auto port = facility.open("/dev/fake0", link_settings(1));
        const std::optional<Reply> reply = link.get_output(*port);
        QVERIFY(reply);
        QCOMPARE(facility.opened[0]->input_discards, 1);
        QCOMPARE(facility.opened[0]->output_discards, 1);
        QCOMPARE(trace.lines, QStringList{R"([b'it\'s\t\\\xb0\r\n'])"});
    }

    void open_failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << int(SerialError::Kind::Busy)
                              << "Can not connect to Port /dev/fake0. The device is busy. Used by "
                                 "another resource probably.\n";
        QTest::newRow("gone") << int(SerialError::Kind::NotFound)
                              << "Can not connect to Port /dev/fake0. The device is not available "
                                 "anymore. Device switched off probably.\n";
        QTest::newRow("no rights") << int(SerialError::Kind::NoPermission)
                                   << "Please check serial interface. Got the following "
                                      "SerialException Error: why\n";
        QTest::newRow("other") << int(SerialError::Kind::Other)
                               << "Please check serial interface. Got the following "
                                  "SerialException Error: why\n";
    }

    void open_failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TraceCapture trace;
        FakeFacility facility;
        facility.open_failure = SerialError(SerialError::Kind(kind), "why");
        QStringList shown;
        SerialLink link(facility, {}, [&](const QString& text) { shown.append(text); });
        bool properties_written = false;
        const auto port =
            link.open_serial("/dev/fake0", 1, [&](const QString&) { properties_written = true; });
        QVERIFY(!port);
        QCOMPARE(shown, QStringList{message});
        QVERIFY(!properties_written);
        QCOMPARE(trace.lines, QStringList{"exception caught1:  why"});
    }

    void open_writes_the_settings_in_effect()
    {
        FakeFacility facility;
        SerialLink link(facility, {}, [](const QString&) {});
        QString properties;
        const auto port =
            link.open_serial("/dev/fake0", 3, [&](const QString& text) { properties = text; });
        QVERIFY(port);
        QCOMPARE(facility.opened[0]->settings, (LinkSettings{19200, 8, Parity::None, 1, 3}));
        QCOMPARE(properties, QStringLiteral("Baud: \t19200\nByte: \t8\nTimeout:\t3\nStopbit: \t1"));
    }

    void send_command_writes_one_request()
    {
        FakeFacility facility;
        SerialLink link(facility, {}, [](const QString&) { QFAIL("nothing to show"); });
        auto port = facility.open("/dev/fake0", link_settings(1));
        QVERIFY(link.send_command(*port, "ld=1") == SendOutcome::Written);
        QCOMPARE(facility.opened[0]->writes, QByteArrayList{"ld=1\r"});
        QCOMPARE(facility.opened[0]->input_discards, 1);
        QCOMPARE(facility.opened[0]->output_discards, 1);
    }

    void send_command_reports_a_failed_write()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.prepare_port = [](FakePort& port) {
            port.fail_on_write = [] { throw SerialError(SerialError::Kind::Other, "broken"); };
        };
        QStringList shown;
        SerialLink link(facility, {}, [&](const QString& text) { shown.append(text); });
        auto port = facility.open("/dev/fake0", link_settings(1));
        QVERIFY(link.send_command(*port, "ld=1") == SendOutcome::Failed);
        QCOMPARE(shown, QStringList{"Error while trying to send command ld=1: broken"});
        QCOMPARE(trace.lines, QStringList{"exception caught:  broken"});
    }

    // A line that takes the request slowly, or never; the write is bounded on the port's clock.
    void send_command_is_bounded_in_time_data()
    {
        QTest::addColumn<int>("line_takes_ms");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("ended_at_ms");
        QTest::addColumn<QStringList>("shown");
        const QString not_taken = QStringLiteral(
            "Error while trying to send command ld=1: the device did not take the command "
            "within 2 s");
        QTest::newRow("slow line")
            << 1500 << false << int(SendOutcome::Written) << 1500 << QStringList{};
        QTest::newRow("line that never takes it")
            << 3600000 << false << int(SendOutcome::NotTaken) << 2000 << QStringList{not_taken};
        QTest::newRow("stopped while the line stalls")
            << 3600000 << true << int(SendOutcome::Stopped) << 0 << QStringList{};
    }

    void send_command_is_bounded_in_time()
    {
        QFETCH(int, line_takes_ms);
        QFETCH(bool, stop);
        QFETCH(int, outcome);
        QFETCH(int, ended_at_ms);
        QFETCH(QStringList, shown);
        TraceCapture trace;
        FakeFacility facility;
        facility.prepare_port = [&](FakePort& port) {
            port.line_takes = std::chrono::milliseconds(line_takes_ms);
            port.between_slices = [stop] { return !stop; };
        };
        QStringList shown_now;
        SerialLink link(facility, {}, [&](const QString& text) { shown_now.append(text); });
        auto port = facility.open("/dev/fake0", link_settings(1));
        QCOMPARE(int(link.send_command(*port, "ld=1")), outcome);
        QCOMPARE(facility.clock.now.count(), ended_at_ms);
        QCOMPARE(shown_now, shown);
        QCOMPARE(facility.opened[0]->writes.size(), outcome == int(SendOutcome::Written) ? 1 : 0);
        if (outcome == int(SendOutcome::NotTaken))
            QCOMPARE(trace.lines, QStringList{"exception caught:  the device did not take the "
                                              "command within 2 s"});
    }

    void serial_ports_data()
    {
        QTest::addColumn<QStringList>("pinned");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("traced");
        QTest::newRow("listed") << QStringList{} << QStringList{"COM3", "COM4"}
                                << QStringList{"COM3", "COM4"}
                                << QStringList{"ports found:  ['COM3', 'COM4']"};
        QTest::newRow("none") << QStringList{} << QStringList{} << no_ports << QStringList{};
        QTest::newRow("pinned first, once")
            << QStringList{"/dev/pts/3"} << QStringList{"/dev/ttyS0", "/dev/pts/3"}
            << QStringList{"/dev/pts/3", "/dev/ttyS0"}
            << QStringList{"ports found:  ['/dev/pts/3', '/dev/ttyS0']"};
    }

    void serial_ports()
    {
        QFETCH(QStringList, pinned);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, ports);
        QFETCH(QStringList, traced);
        TraceCapture trace;
        FakeFacility facility;
        facility.ports = listed;
        SerialLink link(facility, pinned, [](const QString&) { QFAIL("nothing to show"); });
        QCOMPARE(link.serial_ports(), std::optional(ports));
        QCOMPARE(trace.lines, traced);
    }

    void serial_ports_reports_a_failed_listing()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.list_failure = SerialError(SerialError::Kind::Other, "no bus");
        QStringList shown;
        SerialLink link(facility, {}, [&](const QString& text) { shown.append(text); });
        QCOMPARE(link.serial_ports(), std::nullopt);
        QCOMPARE(shown, QStringList{"Error while trying to retrieve COM port list: no bus"});
        QCOMPARE(trace.lines, QStringList{"exception caught:  no bus"});
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"
