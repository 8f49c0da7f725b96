// The serial link over a fake port and a fake clock: reading until silent, decoding, and each
// step of an exchange (opening, sending, reading, listing) with what the operator and the trace
// are told.

#include "base/messages.h"
#include "serial_link/exchange.h"
#include "serial_link/link_settings.h"
#include "serial_link/link_text.h"
#include "serial_link/port_list.h"
#include "serial_link/reply.h"
#include "serial_link/reply_text.h"
#include "support/fake_serial.h"
#include "support/trace_capture.h"

#include <QTest>

using namespace std::chrono_literals;
using Script = std::vector<ScriptedBytes>;

// The alias gives the vector a short name under which it can be a test data column; the tests
// fetch it by the same name.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(ExchangeStatus)

namespace {

// Makes an entry that delivers bytes and no error. Entries that fail are written out in braces
// instead, with a SerialError as the third value.
ScriptedBytes at(std::chrono::milliseconds when, const QByteArray& bytes)
{
    return {when, bytes, std::nullopt};
}

// A port of its own on a facility's clock, opened at time zero.
std::unique_ptr<FakePort> port_on(FakeFacility& facility, const Script& script, StopCheck stop = {})
{
    // The record is made on the spot and not kept, so tests that use this port look only at the
    // reply and the clock. Those that check writes or closing go through exchange() and
    // facility.opened.
    return std::make_unique<FakePort>(facility, std::make_shared<FakePortRecord>(), script,
                                      std::move(stop));
}

// Only the port is named, so the defaults apply. The tests below depend on them: a pause of 0.1 s
// after writing, a silence of 1 s, and no reading after a failed write.
const ExchangeSettings on_fake0{"/dev/fake0"};

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT

private slots:
    void format_output_data()
    {
        // Carriage returns are dropped and line feeds kept. A last line without a line feed gets
        // none added, so "par" stays "par", and an empty list gives the message for no reply
        // instead of an empty text.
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
        // Together with the loop below this shows a one-to-one decoding: 255 characters in all,
        // and each of the 255 expected ones present, so none is lost, doubled or replaced. It
        // holds only if byte b becomes the character with code b.
        QCOMPARE(text.size(), 255); // every byte but the carriage return
        for (int b = 0; b < 256; ++b) {
            if (b != '\r')
                QVERIFY(text.contains(QChar(b)));
        }
        QCOMPARE(::format_output({}), message::error_2);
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
        // The longest gap is 900 ms, from 400 to 1300 ms, so no line is broken off. The chunk
        // borders do not matter: "x" waits for "y\r\n", and the end is 1300 + 1000 ms.
        QTest::newRow("line split over chunks")
            << Script{at(0ms, "do"), at(400ms, "ne\r\nx"), at(1300ms, "y\r\n")}
            << QByteArrayList{"done\r\n", "xy\r\n"} << 2300;
        // At 1000 ms the silence only ends the line "par", which is handed over as it is. Reading
        // goes on after that and stops at 2000 ms, when a whole timeout has brought no byte at
        // all.
        QTest::newRow("partial last line costs a second timeout")
            << Script{at(0ms, "a\r\npar")} << QByteArrayList{"a\r\n", "par"} << 2000;
        // "ab" is closed at 1000 ms, one millisecond before "cd" arrives, so they become two lines
        // although no line feed came between them. The timeout then runs anew from 1001 ms.
        QTest::newRow("gap of one timeout ends the line")
            << Script{at(0ms, "ab"), at(1001ms, "cd\n")} << QByteArrayList{"ab", "cd\n"} << 2001;
        // The reply takes 2.7 s in all, far longer than the timeout, but each byte comes 900 ms
        // after the last and starts the wait again.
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
        FakeFacility facility;
        // The port is a temporary that lives until the end of this full expression, so it is there
        // for the whole read and gone afterwards.
        const Reply reply = ::read_until_silent(*port_on(facility, script), reply_limits(1s));
        QCOMPARE(reply.lines, lines);
        QVERIFY(reply.end == ReplyEnd::Silence);
        QCOMPARE(facility.clock.now.count(), silent_at_ms);
    }

    void read_is_bounded()
    {
        // `kept` is the number of bytes in the reply and `cut` tells whether the byte limit ended
        // it. The name goes into each check, as the cases share one loop and a failure would not
        // show which one it was.
        struct Case {
            const char* name;
            QByteArray sent;
            qsizetype limit;
            bool cut;
            qsizetype kept;
        };
        const QByteArray line = "data 000123\r\n"; // 13 bytes
        // Four lines make 4 * 13 = 52 bytes, which reaches the limit without being cut because
        // nothing follows. With ten lines, 130 bytes, the same limit cuts. A limit of 20 falls
        // inside the second line and keeps 13 + 7 bytes, so the last piece is "data 00".
        const Case cases[] = {
            {"exactly the limit, then silent", line.repeated(4), 52, false, 52},
            {"beyond the limit", line.repeated(10), 52, true, 52},
            {"limit inside a line", line.repeated(10), 20, true, 20},
        };
        for (const Case& c : cases) {
            FakeFacility facility;
            // The time limit of an hour is out of reach here, so only a silence or the byte limit
            // can end the read.
            const Reply reply =
                ::read_until_silent(*port_on(facility, {at(0ms, c.sent)}), {1s, c.limit, 1h});
            QVERIFY2((reply.end == ReplyEnd::ByteLimit) == c.cut, c.name);
            QVERIFY2(reply.lines.join().size() == c.kept, c.name);
            QVERIFY2(c.sent.startsWith(reply.lines.join()), c.name);
        }
        // A device that never stops is cut without waiting for a silence.
        FakeFacility facility;
        // One line of 13 bytes each millisecond gives 130000 bytes over 10 s. The byte limit has
        // to lie below that; if it is raised beyond it, the script has to grow as well.
        Script babble;
        for (int i = 0; i < 10000; ++i)
            babble.push_back(at(std::chrono::milliseconds(i), line));
        const Reply reply = ::read_until_silent(*port_on(facility, babble), reply_limits(1s));
        QVERIFY(reply.end == ReplyEnd::ByteLimit);
        QCOMPARE(reply.lines.join().size(), reply_limit_bytes);
        QVERIFY(facility.clock.now < 10000ms);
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
        // The limit is 60 s or ten timeouts, whichever is longer: ten times 1 s is less than 60 s,
        // while in the next row ten times 9 s gives 90 s. The gap is below the timeout in each
        // row, so a silence cannot come early.
        QTest::newRow("60 s at the standard timeout") << 1 << 900 << 1000000 << 60000 << true;
        QTest::newRow("ten timeouts when longer") << 9 << 8000 << 1000000 << 90000 << true;
        // The last byte comes at 58500 ms, the last multiple of 900 below 58600, and the silence
        // is complete at 59500 ms, before the limit. In the next row the last byte comes at 59400
        // ms; its silence would end at 60400 ms, so the limit at 60000 ms wins.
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
        // The cap of 200 s keeps the script finite for the rows that never fall silent and is
        // still well beyond the longest limit of 90 s.
        for (int t = 0; t < silent_from_ms && t < 200000; t += gap_ms) {
            const QByteArray byte(1, "drip\r\n"[sent.size() % 6]);
            drip.push_back(at(std::chrono::milliseconds(t), byte));
            // Only bytes due by the expected end belong to the reply. No row has a byte due
            // exactly at the limit, so the test does not settle which side such a byte falls on.
            if (t <= ended_at_ms)
                sent += byte;
        }
        FakeFacility facility;
        const std::chrono::seconds timeout(timeout_s);
        const Reply reply = ::read_until_silent(*port_on(facility, drip), reply_limits(timeout));
        QVERIFY((reply.end == ReplyEnd::TimeLimit) == cut);
        QCOMPARE(facility.clock.now.count(), ended_at_ms);
        // Compared as joined bytes, since this test is about how much was read and not about where
        // the lines were split.
        QCOMPARE(reply.lines.join(), sent);
        // A notice is due only for a cut; a reply that ended in silence gives an empty string. The
        // seconds in it are those of the limit, 60 or 90.
        QCOMPARE(cut_notice(reply, reply_limits(timeout)),
                 cut ? QStringLiteral("Reply cut after %1 s: the device did not fall silent.\n")
                           .arg(ended_at_ms / 1000)
                     : QString());
    }

    // A reply known to be one line, read from the moment its query was written: reply timeout
    // 1 s, grace 20 ms.
    void read_one_line_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("ended_at_ms");
        const QByteArray lht = "lht\t31.5\xb0"
                               "C\r\n";
        QTest::newRow("ends a grace after its line end")
            << Script{at(5ms, lht)} << QByteArrayList{lht} << false << 25;
        // chopped(1) takes off the line feed alone, so the first piece ends in a carriage return.
        // That does not count as a line end: the grace runs from the line feed at 8 ms and is over
        // at 28 ms.
        QTest::newRow("split around its line end")
            << Script{at(3ms, lht.chopped(1)), at(8ms, "\n")} << QByteArrayList{lht} << false
            << 28;
        // Before the line end the 20 ms grace does not apply, so a gap of almost 600 ms is borne.
        // "lht\t3" is five bytes long, which is why the rest starts at mid(5).
        QTest::newRow("slow before its line end")
            << Script{at(3ms, "lht\t3"), at(600ms, lht.mid(5))} << QByteArrayList{lht} << false
            << 620;
        // The second line comes at 15 ms, inside the grace that would have ended at 25 ms, and
        // starts it anew: 15 + 20 = 35 ms. In the next row the bytes come at 40 ms, after the end
        // at 25 ms, and are not read.
        QTest::newRow("stray bytes within the grace are kept")
            << Script{at(5ms, "te\t25\r\n"), at(15ms, "x\r\n")}
            << QByteArrayList{"te\t25\r\n", "x\r\n"} << false << 35;
        QTest::newRow("late bytes are left for the next reply")
            << Script{at(5ms, "te\t25\r\n"), at(40ms, "late\r\n")}
            << QByteArrayList{"te\t25\r\n"} << false << 25;
        QTest::newRow("no byte within the reply timeout") << Script{} << QByteArrayList{} << false
                                                          << 1000;
        // The reply timeout bounds the whole reply, its grace too.
        QTest::newRow("first byte just in time")
            << Script{at(999ms, "ld\t1\r\n")} << QByteArrayList{"ld\t1\r\n"} << false << 1000;
        // Both this row and the one before end at 1000 ms, but there a whole line had come in, so
        // only its grace was shortened. Here the line is unfinished, and that makes it a cut.
        QTest::newRow("no line end in time is cut")
            << Script{at(5ms, "lht\t31")} << QByteArrayList{"lht\t31"} << true << 1000;
        Script babble{at(5ms, "a\r\n")};
        // A byte every 10 ms keeps renewing the 20 ms grace, so only the reply timeout can end the
        // read. Those from 10 to 1000 ms are taken, the one due exactly at the limit included,
        // which makes the 100 expected below.
        for (int t = 10; t < 3000; t += 10)
            babble.push_back(at(std::chrono::milliseconds(t), "b"));
        QTest::newRow("talking on past its line end is cut")
            << babble << QByteArrayList{"a\r\n", QByteArray(100, 'b')} << true << 1000;
    }

    void read_one_line()
    {
        QFETCH(Script, script);
        QFETCH(QByteArrayList, lines);
        QFETCH(bool, cut);
        QFETCH(int, ended_at_ms);
        FakeFacility facility;
        // The limits are, in order, the grace, the most bytes and the longest time for the whole
        // reply. The first is the silence in read_until_silent() and the grace here.
        const Reply reply =
            ::read_one_line(*port_on(facility, script), {20ms, reply_limit_bytes, 1s});
        QCOMPARE(reply.lines, lines);
        QCOMPARE(reply.end == ReplyEnd::TimeLimit, cut);
        QCOMPARE(facility.clock.now.count(), ended_at_ms);
    }

    // A one-line query is read at once, with no wait after writing; any other waits first.
    void exchange_of_one_line_reads_at_once()
    {
        for (const bool one_line : {true, false}) {
            FakeFacility facility;
            facility.next_script = {at(2ms, "ld\t0\r\n")};
            ExchangeSettings settings = on_fake0;
            if (one_line)
                settings.one_line = OneLineReply{};
            const ExchangeOutcome outcome = ::exchange(facility, "ld?", settings);
            QCOMPARE(outcome.status, ExchangeStatus::Ok);
            QCOMPARE(outcome.lines, QByteArrayList{"ld\t0\r\n"});
            // With one line expected the reply is in at 2 ms and the grace ends at 22 ms.
            // Otherwise the pause runs to 100 ms, the bytes that came meanwhile are taken then,
            // and the silence of 1 s is counted from there: 1100 ms.
            QCOMPARE(facility.clock.now.count(), one_line ? 22 : 1100);
        }
    }

    void exchange_traces_a_cut_in_time()
    {
        TraceCapture trace;
        FakeFacility facility;
        // Gaps of 900 ms stay under the silence of 1 s, and the script runs to 99.9 s, past the
        // limit of 60 s, so the time limit is what ends the reply.
        for (int t = 0; t < 100000; t += 900)
            facility.next_script.push_back(at(std::chrono::milliseconds(t), "."));
        const ExchangeOutcome outcome = ::exchange(facility, "f?", on_fake0);
        QCOMPARE(outcome.status, ExchangeStatus::Cut);
        QCOMPARE(trace.lines.size(), 2);
        // The note of the cut is the second and last entry in the trace; this test does not look
        // at the first.
        QCOMPARE(trace.lines.at(1), QStringLiteral("reply cut after 60 s"));
    }

    // The stop check asked at every wait: the reply so far is kept.
    void read_stops_when_asked()
    {
        FakeFacility facility;
        Script drip;
        for (int t = 0; t < 100000; t += 900)
            drip.push_back(at(std::chrono::milliseconds(t), "a\n"));
        const Reply reply = ::read_until_silent(
            *port_on(facility, drip, [&facility] { return facility.clock.now >= 3000ms; }),
            reply_limits(1s));
        QVERIFY(reply.end == ReplyEnd::Stopped);
        // The fake port's waits are not sliced: the one that began at 2.7 s ran until the line at
        // 3.6 s, and the next one was stopped.
        QCOMPARE(reply.lines, QByteArrayList(5, "a\n"));
        // Lines come at 0, 900, 1800, 2700 and 3600 ms, which gives the five lines kept. A stop is
        // not a cut by a limit, so there is no notice for it.
        QCOMPARE(facility.clock.now, 3600ms);
        QCOMPARE(cut_notice(reply, reply_limits(1s)), QString());
    }

    // The bytes that came before the device vanished are kept, and the failure follows them.
    void exchange_keeps_the_reply_of_a_vanished_device()
    {
        TraceCapture trace;
        FakeFacility facility;
        // The error is due 5 ms after the bytes. Both moments pass during the pause after writing,
        // and the bytes must still be read before the error is met.
        facility.next_script = {at(5ms, "partial da"),
                                {10ms, {}, SerialError(SerialError::Kind::NotFound, "gone")}};
        const ExchangeOutcome outcome = ::exchange(facility, "ld=1", on_fake0);
        QCOMPARE(outcome.status, ExchangeStatus::IoError);
        QCOMPARE(outcome.lines, QByteArrayList{"partial da"});
        QCOMPARE(outcome.notice, QStringLiteral("Error while trying to read from device: gone"));
        // A failure during the read goes into `notice`, to be told after the reply. `failures` is
        // for what came before it, and it stays empty.
        QVERIFY(outcome.failures.isEmpty());
        QVERIFY(trace.lines.contains("exception caught:  gone"));
        QCOMPARE(facility.opened[0]->closes, 1);
    }

    void exchange_discards_and_traces_raw_lines()
    {
        TraceCapture trace;
        FakeFacility facility;
        // The line holds what the trace has to escape: a quote, a tab, a backslash and a byte
        // outside ASCII. The last needs no split literal here, as the backslash after it ends the
        // hex escape.
        facility.next_script = {at(5ms, "it's\t\\\xb0\r\n")};
        const ExchangeOutcome outcome = ::exchange(facility, "ld=1", on_fake0);
        QCOMPARE(outcome.status, ExchangeStatus::Ok);
        QCOMPARE(facility.opened[0]->input_discards, 2); // before the request and after the reply
        QCOMPARE(facility.opened[0]->output_discards, 2);
        // The trace shows the bytes as they came, line end included, and not the decoded text. The
        // expected value is a raw string, so each backslash in it is one the trace really
        // contains.
        QCOMPARE(trace.lines, QStringList{R"([b'it\'s\t\\\xb0\r\n'])"});
    }

    void open_failures_data()
    {
        // The kind travels as an int because this file declares no metatype for SerialError::Kind;
        // open_failures() casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << int(SerialError::Kind::Busy)
                              << "Can not connect to Port /dev/fake0. The device is busy. Used by "
                                 "another resource probably.\n";
        QTest::newRow("gone") << int(SerialError::Kind::NotFound)
                              << "Can not connect to Port /dev/fake0. The device is not available "
                                 "anymore. Device switched off probably.\n";
        // Missing rights and other errors share one wording that carries the error's own text,
        // "why". The busy and gone messages have fixed wording and leave that text to the trace.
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
        const ExchangeOutcome outcome = ::exchange(facility, "ld=1", on_fake0);
        // Busy has a status of its own so that a caller can tell a port in use from one that
        // cannot be opened; the three other kinds all give PortError.
        QCOMPARE(outcome.status, SerialError::Kind(kind) == SerialError::Kind::Busy
                                     ? ExchangeStatus::Busy
                                     : ExchangeStatus::PortError);
        QCOMPARE(outcome.failures, QStringList{message});
        QVERIFY(outcome.properties.isEmpty());
        QVERIFY(!outcome.read);
        // The prefix for a failed opening is "caught1", unlike the "caught" of failed writes,
        // reads and listings.
        QCOMPARE(trace.lines, QStringList{"exception caught1:  why"});
    }

    void open_writes_the_settings_in_effect()
    {
        FakeFacility facility;
        const ExchangeOutcome outcome = ::exchange(facility, "ld=1", {"/dev/fake0", 3s});
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments. The last value, 3, is the timeout in seconds handed to the exchange.
        QCOMPARE(facility.opened[0]->settings, (LinkSettings{19200, 8, Parity::None, 1, 3}));
        QCOMPARE(outcome.properties,
                 QStringLiteral("Baud: \t19200\nByte: \t8\nTimeout:\t3\nStopbit: \t1"));
    }

    void send_command_writes_one_request()
    {
        FakeFacility facility;
        ::exchange(facility, "ld=1", on_fake0);
        // The carriage return is added to the command, and both go out in a single write.
        QCOMPARE(facility.opened[0]->writes, QByteArrayList{"ld=1\r"});
        QCOMPARE(facility.pauses, std::vector<double>{0.1});
    }

    void send_command_reports_a_failed_write()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.prepare_port = [](FakePort& port) {
            port.fail_on_write = [] { throw SerialError(SerialError::Kind::Other, "broken"); };
        };
        const ExchangeOutcome outcome = ::exchange(facility, "ld=1", on_fake0);
        QCOMPARE(outcome.status, ExchangeStatus::IoError);
        QCOMPARE(outcome.failures, QStringList{"Error while trying to send command ld=1: broken"});
        QCOMPARE(trace.lines, QStringList{"exception caught:  broken"});
        // A pause here would mean that the exchange had gone on towards reading after the failure.
        QVERIFY(facility.pauses.empty()); // a script stops at the failure
    }

    // A line that takes the request slowly, or never; the write is bounded on the port's clock.
    void send_command_is_bounded_in_time_data()
    {
        QTest::addColumn<int>("line_takes_ms");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<ExchangeStatus>("status");
        QTest::addColumn<int>("ended_at_ms");
        QTest::addColumn<QStringList>("failures");
        const QString not_taken = QStringLiteral(
            "Error while trying to send command ld=1: the device did not take the command "
            "within 2 s");
        // The command is taken at 1500 ms, inside the limit of 2 s. Then come the pause of 100 ms
        // and the silence of 1000 ms, as the device sends nothing, so the end is at 2600 ms.
        QTest::newRow("slow line")
            << 1500 << false << ExchangeStatus::Silent << 1500 + 100 + 1000 << QStringList{};
        // The line would need an hour, so the write is given up at 2000 ms. In the row after it
        // the stop check is true from the start and the exchange ends at 0 ms, as a Cut and with
        // no failure reported.
        QTest::newRow("line that never takes it")
            << 3600000 << false << ExchangeStatus::IoError << 2000 << QStringList{not_taken};
        QTest::newRow("stopped while the line stalls")
            << 3600000 << true << ExchangeStatus::Cut << 0 << QStringList{};
    }

    void send_command_is_bounded_in_time()
    {
        QFETCH(int, line_takes_ms);
        QFETCH(bool, stop);
        QFETCH(ExchangeStatus, status);
        QFETCH(int, ended_at_ms);
        QFETCH(QStringList, failures);
        TraceCapture trace;
        FakeFacility facility;
        facility.prepare_port = [&](FakePort& port) {
            port.line_takes = std::chrono::milliseconds(line_takes_ms);
        };
        const ExchangeOutcome outcome =
            ::exchange(facility, "ld=1", on_fake0, [stop] { return stop; });
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.failures, failures);
        // Of these rows only the slow line has its command written, and it is the one that ends
        // Silent, so the status tells whether a write and a pause are expected.
        const bool taken = status == ExchangeStatus::Silent;
        QCOMPARE(facility.opened[0]->writes.size(), taken ? 1 : 0);
        QCOMPARE(facility.pauses.size(), size_t(taken ? 1 : 0)); // no wait after a failed write
        QCOMPARE(facility.clock.now.count(), ended_at_ms);
        if (!failures.isEmpty())
            QCOMPARE(trace.lines, QStringList{"exception caught:  the device did not take the "
                                              "command within 2 s"});
        // Holds for all three rows: the port is closed once after a finished exchange, a timed-out
        // write and a stop.
        QCOMPARE(facility.opened[0]->closes, 1);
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
        // With no port there is no trace line at all, not one with an empty list.
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        // The pinned port is listed by the system too, in second place. It moves to the front and
        // is not repeated, and the trace shows the final order.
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
        const PortListing listing = list_ports(facility, pinned);
        QCOMPARE(listing.ports, ports);
        QVERIFY(listing.failure.isEmpty());
        QCOMPARE(trace.lines, traced);
    }

    void serial_ports_reports_a_failed_listing()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.list_failure = SerialError(SerialError::Kind::Other, "no bus");
        // A pinned port is handed in on purpose: when the listing fails the result is empty, so
        // even that port is not offered.
        const PortListing listing = list_ports(facility, {"/dev/pinned"});
        QVERIFY(listing.ports.isEmpty());
        QCOMPARE(listing.failure,
                 QStringLiteral("Error while trying to retrieve COM port list: no bus"));
        QCOMPARE(trace.lines, QStringList{"exception caught:  no bus"});
    }
};

// Unlike QTEST_MAIN this sets up a QCoreApplication without any GUI, which is all these tests
// need.
QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"
