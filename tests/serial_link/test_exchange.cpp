// One command's exchange over a fake port on a fake clock: each way it ends, its status, reply
// and messages, what was written, and the port closed on every path.

#include "base/messages.h"
#include "serial_link/exchange.h"
#include "serial_link/exchange_reading.h"
#include "serial_link/link_text.h"
#include "serial_link/reply.h"
#include "serial_link/reply_text.h"
#include "support/fake_serial.h"
#include "support/trace_capture.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Each value but None is turned into a setup by exchange(): the two open faults set the facility's
// open failure, the three write faults arm the port through prepare_port, and the rest shape the
// script or the stop check. StopInRead needs both, a dripping script to be in the middle of and a
// stop check that turns true. A new value does nothing until exchange() handles it.
enum class Fault {
    None,
    OpenBusy,
    OpenGone,
    WriteFails,
    WriteFailsWindow, // as the window's Send takes it: the reply is read all the same
    WriteNotTaken,    // the line takes nothing within the write limit
    ReadFails,
    Dripping,    // a byte every 0.2 s, for longer than the time limit
    StopInRead,  // a stop is asked for at 1 s into the exchange
    StopInPause, // a stop is asked for during the wait after sending
};

// What a dripping device sends, one byte every 0.2 s from 5 ms on, up to `until`.
QByteArray drip(std::chrono::milliseconds until)
{
    QByteArray bytes;
    // The character is chosen from the count of bytes so far, so the six characters of the pattern
    // repeat in step with time. For `until` = 1005 ms the loop runs at 5, 205, 405, 605, 805 and
    // 1005 ms and gives exactly one "drip\r\n".
    for (auto t = 5ms; t <= until; t += 200ms)
        bytes += "drip\r\n"[bytes.size() % 6];
    return bytes;
}

// Builds an outcome by hand, as if a port had been read, so that readings can be tested without
// one. An empty list gives Silent whatever status is passed in; the status argument counts only
// when there are lines.
ExchangeOutcome replied(const QByteArrayList& lines, ExchangeStatus status = ExchangeStatus::Ok)
{
    ExchangeOutcome outcome;
    outcome.lines = lines;
    outcome.read = true;
    outcome.status = lines.isEmpty() ? ExchangeStatus::Silent : status;
    return outcome;
}

} // namespace

// The macro specialises a Qt template and so has to stand at global scope, outside the anonymous
// namespace that holds Fault. It lets the enum be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(ExchangeStatus)

class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void exchange_data()
    {
        // The values in each row below are streamed in the order of these columns, and exchange()
        // fetches them by these names and types. Adding or moving a column means changing every
        // row.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("device_sends");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<ExchangeStatus>("status");
        QTest::addColumn<QStringList>("reply");
        QTest::addColumn<QString>("message");    // the one a script is told
        QTest::addColumn<QStringList>("failed"); // before the reply, in order
        // False whenever the exchange ended early: at the opening, at a failed write that stops
        // it, or at a stop request. A read that is stopped midway still counts as false though its
        // bytes are kept, while a device that vanishes midway gives true.
        QTest::addColumn<bool>("read");
        QTest::addColumn<QByteArrayList>("written");
        // Whether the pause of 0.2 s after sending was made. It is made when the command was
        // written, and also after a failed write if the reply is to be read all the same.
        QTest::addColumn<bool>("waited");

        const QByteArrayList ld = {"ld=1\r"};
        const QStringList none;
        QTest::newRow("reply") << "ld=1" << QByteArray("done\r\n") << Fault::None
                               << ExchangeStatus::Ok << QStringList{"done"} << QString() << none
                               << true << ld << true;
        // The literal is split after \xb0 because a hex escape takes in every hex digit that
        // follows, and C is one. The byte 0xb0 has to come back as the single character U+00B0,
        // and "sta", which has no line end, still counts as a line.
        QTest::newRow("two lines, degree sign, partial last line")
            << "state?"
            << QByteArray("te\t25.0\xb0"
                          "C\r\nsta")
            << Fault::None << ExchangeStatus::Ok
            << QStringList{QStringLiteral("te\t25.0\u00b0C"), "sta"} << QString() << none << true
            << QByteArrayList{"state?\r"} << true;
        QTest::newRow("silent") << "ld=1" << QByteArray() << Fault::None << ExchangeStatus::Silent
                                << QStringList{} << message::error_2 << none << true << ld << true;
        // One byte more than the limit is the smallest reply that is cut: the first
        // reply_limit_bytes are kept and the last one is dropped.
        QTest::newRow("cut at the byte limit")
            << "ld=1" << QByteArray(reply_limit_bytes + 1, 'x') << Fault::None
            << ExchangeStatus::Cut << QStringList{QString(reply_limit_bytes, u'x')}
            << message::reply_cut_bytes(reply_limit_bytes) << none << true << ld << true;
        // Reading starts after the 0.2 s pause and may last 60 s, so it ends at 60200 ms. Bytes
        // come at 5 ms plus multiples of 200 ms, the last one in time at 60005 ms, which makes 301
        // bytes: fifty whole "drip" lines and a single "d".
        QTest::newRow("cut at the time limit")
            << "ld=1" << QByteArray() << Fault::Dripping << ExchangeStatus::Cut
            << QString::fromLatin1(drip(200ms + 60s)).remove(u'\r').split(u'\n')
            << message::reply_cut_time(60) << none << true << ld << true;
        const QString busy = message::port_busy("/dev/fake0");
        QTest::newRow("port busy")
            << "ld=1" << QByteArray() << Fault::OpenBusy << ExchangeStatus::Busy << QStringList{}
            << busy << QStringList{busy} << false << QByteArrayList{} << false;
        const QString gone = message::port_gone("/dev/fake0");
        QTest::newRow("port gone")
            << "ld=1" << QByteArray() << Fault::OpenGone << ExchangeStatus::PortError
            << QStringList{} << gone << QStringList{gone} << false << QByteArrayList{} << false;
        const QString write_failed = message::send_failed("ld=1", "line down");
        QTest::newRow("write fails")
            << "ld=1" << QByteArray("done\r\n") << Fault::WriteFails << ExchangeStatus::IoError
            << QStringList{} << write_failed << QStringList{write_failed} << false
            << QByteArrayList{} << false;
        // The same failure as in the row above, but now the pause is made and the reply read. The
        // status stays IoError and the message is still the write failure, even though a full
        // reply came in.
        QTest::newRow("write fails, read all the same")
            << "ld=1" << QByteArray("done\r\n") << Fault::WriteFailsWindow
            << ExchangeStatus::IoError << QStringList{"done"} << write_failed
            << QStringList{write_failed} << true << QByteArrayList{} << true;
        const QString not_taken = message::send_failed("ld=1", message::command_not_taken(2));
        QTest::newRow("line takes nothing within 2 s")
            << "ld=1" << QByteArray("done\r\n") << Fault::WriteNotTaken << ExchangeStatus::IoError
            << QStringList{} << not_taken << QStringList{not_taken} << false << QByteArrayList{}
            << false;
        const QString read_failed = message::read_failed("gone");
        // The failure stands in the message but not in `failed`, since that list holds only what
        // went wrong before the reply. The bytes are due at 5 ms and the error at 20 ms, so the
        // bytes are handed over first.
        QTest::newRow("device vanishes mid-reply: the reply so far is kept")
            << "ld=1" << QByteArray("partial da") << Fault::ReadFails << ExchangeStatus::IoError
            << QStringList{"partial da"} << read_failed << none << true << ld << true;
        // By 805 ms the device has sent "drip\r" and its line feed follows at 1005 ms, while the
        // stop check turns true at 1 s. The text is "drip" with or without that last byte, as line
        // ends are not part of the compared lines.
        QTest::newRow("stopped during the read, reply so far kept")
            << "ld=1" << QByteArray() << Fault::StopInRead << ExchangeStatus::Cut
            << QStringList{"drip"} << message::exchange_cancelled << none << false << ld << true;
        QTest::newRow("stopped during the wait")
            << "ld=1" << QByteArray("done\r\n") << Fault::StopInPause << ExchangeStatus::Cut
            << QStringList{} << message::exchange_cancelled << none << false << ld << true;
    }

    void exchange()
    {
        QFETCH(QString, input);
        QFETCH(QByteArray, device_sends);
        QFETCH(Fault, fault);
        QFETCH(ExchangeStatus, status);
        QFETCH(QStringList, reply);
        QFETCH(QString, message);
        QFETCH(QStringList, failed);
        QFETCH(bool, read);
        QFETCH(QByteArrayList, written);
        QFETCH(bool, waited);

        TraceCapture trace;
        FakeFacility facility;
        facility.ports = {"/dev/fake0"};
        if (!device_sends.isEmpty())
            facility.next_script.push_back({5ms, device_sends, std::nullopt});
        // The script lasts 200 s, well past the 60 s limit, so that the device cannot run dry and
        // end the reading by silence. Its gaps of 200 ms stay below the silence of 250 ms for the
        // same reason.
        if (fault == Fault::Dripping || fault == Fault::StopInRead) {
            const QByteArray bytes = drip(200s);
            for (int i = 0; i < bytes.size(); ++i)
                facility.next_script.push_back({5ms + i * 200ms, bytes.mid(i, 1), std::nullopt});
        }
        // An entry with no bytes and an error makes the port fail at that moment. It is pushed
        // after the device's bytes so that the script stays in order of time.
        if (fault == Fault::ReadFails)
            facility.next_script.push_back(
                {20ms, {}, SerialError(SerialError::Kind::NotFound, "gone")});
        if (fault == Fault::OpenBusy)
            facility.open_failure = SerialError(SerialError::Kind::Busy, "held");
        if (fault == Fault::OpenGone)
            facility.open_failure = SerialError(SerialError::Kind::NotFound, "gone");
        // The port is created inside the exchange, so the test cannot reach it beforehand; this
        // hook is how the write faults get onto it.
        facility.prepare_port = [&](FakePort& port) {
            if (fault == Fault::WriteFails || fault == Fault::WriteFailsWindow)
                port.fail_on_write = [] {
                    throw SerialError(SerialError::Kind::Other, "line down");
                };
            if (fault == Fault::WriteNotTaken)
                port.line_takes = 1h;
        };
        // StopInPause turns true as soon as a pause has been recorded, so the command is already
        // written by then and the reply is never read.
        const StopCheck stop = [&] {
            return (fault == Fault::StopInRead && facility.clock.now >= 1s) ||
                   (fault == Fault::StopInPause && !facility.pauses.empty());
        };

        ExchangeSettings settings{"/dev/fake0", 250ms, 200ms};
        settings.read_after_failed_write = fault == Fault::WriteFailsWindow;
        // The leading :: is needed because this slot has the same name as the function under test,
        // and a plain call would find the slot.
        const ExchangeOutcome outcome = ::exchange(facility, input, settings, stop);

        QCOMPARE(outcome.status, status);
        QCOMPARE(reply_lines(outcome.lines).lines, reply);
        QCOMPARE(outcome.message(), message);
        QCOMPARE(outcome.failures, failed);
        QCOMPARE(outcome.read, read);
        // The time of writing is expected in every row, even where the port could not be opened or
        // the write failed.
        QVERIFY(outcome.written_at.isValid());
        QCOMPARE(outcome.written_at.timeSpec(), Qt::UTC);
        // Each failure leaves exactly one such line in the trace. A failed read adds one too,
        // though it is not listed in `failed`, hence the extra 1. The filter looks for a part of
        // the line, so other wording after these words does not matter.
        QCOMPARE(trace.lines.filter("exception caught").size(),
                 failed.size() + (fault == Fault::ReadFails ? 1 : 0));
        // A port that could not be opened leaves no record, so the test has to return before it
        // looks at opened[0].
        const bool opened = status != ExchangeStatus::PortError && status != ExchangeStatus::Busy;
        QCOMPARE(facility.opened.size(), size_t(opened ? 1 : 0));
        QCOMPARE(facility.pauses, waited ? std::vector<double>{0.2} : std::vector<double>{});
        if (!opened)
            return;
        const FakePortRecord& port = *facility.opened[0];
        QCOMPARE(port.writes, written);
        QCOMPARE(port.closes, 1);
        QVERIFY(port.destroyed);
        // The settings hold whole seconds, so the silence of 250 ms appears as 1 here, while the
        // reading itself still works with 250 ms.
        QCOMPARE(port.settings, link_settings(1)); // the silence rounded up to whole seconds
        QCOMPARE(outcome.properties, port_properties_text(port.settings));
    }

    void silence_measured_from_the_last_byte()
    {
        TraceCapture trace;
        FakeFacility facility;
        // The gap of 240 ms is just under the silence of 250 ms. Counted from the start, the
        // silence would be over at 250 ms; counted from the last byte it is over at 491 ms, and
        // only the clock tells the two apart, as the text is "done" either way.
        facility.next_script = {{1ms, "do", std::nullopt}, {241ms, "ne\r\n", std::nullopt}};
        const ExchangeOutcome outcome =
            ::exchange(facility, "ld=1", {"/dev/fake0", 250ms, 0s});
        QCOMPARE(reply_lines(outcome.lines).lines, QStringList{"done"});
        QCOMPARE(facility.clock.now, 241ms + 250ms);
    }

    // What the facility does not foresee goes on to the caller, with the port closed.
    void port_closed_when_the_facility_throws()
    {
        TraceCapture trace;
        FakeFacility facility;
        // A logic_error stands for a failure that is not a SerialError. It is thrown from the
        // first wait, after the command went out, which is why the write is still found in the
        // record below.
        facility.prepare_port = [](FakePort& port) {
            port.on_wait = [] { throw std::logic_error("bad state"); };
        };
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ::exchange(facility, "ld=1", {"/dev/fake0"}));
        QCOMPARE(facility.opened.size(), size_t(1));
        QCOMPARE(facility.opened[0]->writes, QByteArrayList{"ld=1\r"});
        QCOMPARE(facility.opened[0]->closes, 1);
        QVERIFY(facility.opened[0]->destroyed);
    }

    // The reading a query's exchange gives, the same for the Monitor and tavro-send. A reply
    // counts for its query only when it carries the query's name; pieces read apart at a
    // silence are one line until its line feed.
    void reading_of_an_exchange_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<ExchangeOutcome>("outcome");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        const QString degrees = QString::fromLatin1("\xb0"
                                                    "C");
        QTest::newRow("value") << "te?"
                               << replied({"te\t25.0\xb0"
                                           "C\r\n"})
                               << "ok"
                               << "te\t25.0" + degrees << 25.0;
        // The silence fell between "31." and "5", so the outcome holds two pieces. Joined they
        // read 31.5; taken apart, the first would pass for 31.
        QTest::newRow("a line paused within its number") << "lht?"
                                                         << replied({"lht\t31.", "5\xb0"
                                                                                 "C\r\n"})
                                                         << "ok"
                                                         << "lht\t31.5" + degrees << 31.5;
        QTest::newRow("another query's reply") << "te?" << replied({"ld\t1\r\n"}) << "other-query"
                                               << "ld\t1" << 0.0;
        // 1e39 fits a double but lies above the largest float, about 3.4e38, so the number is
        // turned down and the value stays 0. The next row, 3e38, is still within range.
        QTest::newRow("beyond a float") << "lht?" << replied({"lht\t1e39\r\n"}) << "unparsed"
                                        << "lht\t1e39" << 0.0;
        QTest::newRow("largest float") << "lht?" << replied({"lht\t3e38\r\n"}) << "ok"
                                       << "lht\t3e38" << 3e38;
        QTest::newRow("controller message")
            << "te?" << replied({"invalid command!\r\n"}) << "device-error"
            << "invalid command!" << 0.0;
        QTest::newRow("nothing") << "te?" << replied({}) << "no-reply"
                                 << "" << 0.0;
        // A reply cut short may end inside its number: "2" could be the start of 25. The text is
        // kept but no value is taken from it.
        QTest::newRow("cut at a limit") << "te?" << replied({"te\t2"}, ExchangeStatus::Cut) << "cut"
                                        << "te\t2" << 0.0;
        ExchangeOutcome gone;
        gone.status = ExchangeStatus::PortError;
        gone.failures = {message::port_gone("/dev/fake0")};
        ExchangeOutcome busy;
        busy.status = ExchangeStatus::Busy;
        busy.failures = {message::port_busy("/dev/fake0")};
        // The port messages end in a line feed, which the reading's text does not carry, hence
        // trimmed() here and in the next row.
        QTest::newRow("port busy")
            << "te?" << busy << "busy" << message::port_busy("/dev/fake0").trimmed() << 0.0;
        QTest::newRow("port gone")
            << "te?" << gone << "port-error" << message::port_gone("/dev/fake0").trimmed() << 0.0;
        // The bytes "te\t2" are in the outcome, yet the reading's text is the notice: the failure
        // takes precedence over a partial reply.
        ExchangeOutcome vanished = replied({"te\t2"}, ExchangeStatus::IoError);
        vanished.notice = message::read_failed("the device vanished");
        QTest::newRow("vanished mid-reply") << "te?" << vanished << "port-error"
                                            << message::read_failed("the device vanished") << 0.0;
    }
    void reading_of_an_exchange()
    {
        QFETCH(QString, query);
        QFETCH(ExchangeOutcome, outcome);
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(double, value);
        const Reading reading = exchange_reading(query, outcome);
        QCOMPARE(reading_status_name(reading.status), status);
        QCOMPARE(reading.text, text);
        QCOMPARE(reading.value, value);
    }

    // One set of words for how an exchange ended, the readings' own where they mean the same.
    void status_names()
    {
        // PortError and IoError share one name, so the name alone does not tell whether the port
        // failed to open or failed later. A new status needs its own row here.
        const std::pair<ExchangeStatus, const char*> names[] = {
            {ExchangeStatus::Ok, "ok"},
            {ExchangeStatus::Refused, "refused"},
            {ExchangeStatus::Silent, "no-reply"},
            {ExchangeStatus::Cut, "cut"},
            {ExchangeStatus::Busy, "busy"},
            {ExchangeStatus::PortError, "port-error"},
            {ExchangeStatus::IoError, "port-error"},
            {ExchangeStatus::NotSent, "not-sent"},
        };
        for (const auto& [status, name] : names)
            QCOMPARE(status_name(status), QString::fromLatin1(name));
    }
};

// The moc include below is needed because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestExchange)
#include "test_exchange.moc"
