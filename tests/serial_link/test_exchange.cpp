// One command's road over a fake port on a fake clock: each way an exchange ends, its status,
// reply and message, what was written, and the port closed on every path.

#include "base/messages.h"
#include "serial_link/exchange.h"
#include "support/fake_serial.h"
#include "support/trace_capture.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

enum class Fault { None, OpenBusy, OpenGone, WriteFails, ReadFails, PauseThrows };

struct PauseStopped {};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(ExchangeStatus)

class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void exchange_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("device_sends");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<ExchangeStatus>("status");
        QTest::addColumn<QStringList>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArrayList>("written");

        const QByteArrayList ld = {"ld=1\r"};
        QTest::newRow("reply") << "ld=1" << QByteArray("done\r\n") << Fault::None
                               << ExchangeStatus::Ok << QStringList{"done"} << QString() << ld;
        QTest::newRow("two lines, degree sign, partial last line")
            << "state?"
            << QByteArray("te\t25.0\xb0"
                          "C\r\nsta")
            << Fault::None << ExchangeStatus::Ok
            << QStringList{QStringLiteral("te\t25.0\u00b0C"), "sta"} << QString()
            << QByteArrayList{"state?\r"};
        QTest::newRow("cleaned before sending")
            << QStringLiteral("lht\u00f6?") << QByteArray("lht\r\n") << Fault::None
            << ExchangeStatus::Ok << QStringList{"lht"} << QString() << QByteArrayList{"lht?\r"};
        QTest::newRow("refused") << "LHT?" << QByteArray() << Fault::None << ExchangeStatus::Refused
                                 << QStringList{} << message::error_4 << QByteArrayList{};
        QTest::newRow("silent") << "ld=1" << QByteArray() << Fault::None << ExchangeStatus::Silent
                                << QStringList{} << message::error_2 << ld;
        QTest::newRow("cut") << "ld=1" << QByteArray(reply_limit_bytes + 1, 'x') << Fault::None
                             << ExchangeStatus::Cut << QStringList{QString(reply_limit_bytes, u'x')}
                             << message::reply_cut_bytes(reply_limit_bytes) << ld;
        QTest::newRow("port busy")
            << "ld=1" << QByteArray() << Fault::OpenBusy << ExchangeStatus::PortError
            << QStringList{} << message::port_busy("/dev/fake0") << QByteArrayList{};
        QTest::newRow("port gone")
            << "ld=1" << QByteArray() << Fault::OpenGone << ExchangeStatus::PortError
            << QStringList{} << message::port_gone("/dev/fake0") << QByteArrayList{};
        QTest::newRow("write fails")
            << "ld=1" << QByteArray() << Fault::WriteFails << ExchangeStatus::IoError
            << QStringList{} << message::send_failed("ld=1", "line down") << QByteArrayList{};
        QTest::newRow("device vanishes mid-reply")
            << "ld=1" << QByteArray("partial da") << Fault::ReadFails << ExchangeStatus::IoError
            << QStringList{} << message::read_failed("gone") << ld;
    }

    void exchange()
    {
        QFETCH(QString, input);
        QFETCH(QByteArray, device_sends);
        QFETCH(Fault, fault);
        QFETCH(ExchangeStatus, status);
        QFETCH(QStringList, reply);
        QFETCH(QString, message);
        QFETCH(QByteArrayList, written);

        TraceCapture trace;
        FakeFacility facility;
        facility.ports = {"/dev/fake0"};
        if (!device_sends.isEmpty())
            facility.next_script.push_back({5ms, device_sends, std::nullopt});
        if (fault == Fault::ReadFails)
            facility.next_script.push_back(
                {20ms, {}, SerialError(SerialError::Kind::NotFound, "gone")});
        if (fault == Fault::OpenBusy)
            facility.open_failure = SerialError(SerialError::Kind::Busy, "held");
        if (fault == Fault::OpenGone)
            facility.open_failure = SerialError(SerialError::Kind::NotFound, "gone");
        if (fault == Fault::WriteFails) {
            facility.prepare_port = [](FakePort& port) {
                port.fail_on_write = [] {
                    throw SerialError(SerialError::Kind::Other, "line down");
                };
            };
        }
        std::vector<double> waits;
        LinkSettings opened_with;
        ExchangeHooks hooks;
        hooks.pause = [&](std::chrono::duration<double> wait) {
            waits.push_back(wait.count());
            facility.clock.now += std::chrono::duration_cast<std::chrono::milliseconds>(wait);
        };
        hooks.opened = [&](const LinkSettings& settings) { opened_with = settings; };

        const ExchangeSettings settings{"/dev/fake0", false, 250ms, 200ms};
        const ExchangeOutcome outcome = send_input(facility, input, settings, hooks);

        QCOMPARE(outcome.status, status);
        QCOMPARE(reply_text_lines(outcome.lines), reply);
        QCOMPARE(outcome.message, message);
        QVERIFY(outcome.written_at.isValid());
        QCOMPARE(outcome.written_at.timeSpec(), Qt::UTC);
        const bool opened =
            status != ExchangeStatus::Refused && status != ExchangeStatus::PortError;
        const bool failed =
            status == ExchangeStatus::PortError || status == ExchangeStatus::IoError;
        QCOMPARE(trace.lines.filter("exception caught").size(), failed ? 1 : 0);
        QCOMPARE(facility.opened.size(), size_t(opened ? 1 : 0));
        if (!opened)
            return;
        const FakePortRecord& port = *facility.opened[0];
        QCOMPARE(port.writes, written);
        QCOMPARE(port.closes, 1);
        QCOMPARE(port.settings, link_settings(1)); // the silence rounded up to whole seconds
        QCOMPARE(opened_with, port.settings);
        QCOMPARE(waits, written.isEmpty() ? std::vector<double>{} : std::vector<double>{0.2});
    }

    void silence_measured_from_the_last_byte()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.next_script = {{1ms, "do", std::nullopt}, {241ms, "ne\r\n", std::nullopt}};
        ExchangeHooks hooks;
        hooks.pause = [](std::chrono::duration<double>) {};
        const ExchangeOutcome outcome =
            ::exchange(facility, "ld=1", {"/dev/fake0", false, 250ms, 0s}, hooks);
        QCOMPARE(reply_text_lines(outcome.lines), QStringList{"done"});
        QCOMPARE(facility.clock.now, 241ms + 250ms);
    }

    void port_closed_when_a_hook_throws()
    {
        TraceCapture trace;
        FakeFacility facility;
        ExchangeHooks hooks;
        hooks.pause = [](std::chrono::duration<double>) { throw PauseStopped{}; };
        QVERIFY_THROWS_EXCEPTION(PauseStopped, ::exchange(facility, "ld=1", {"/dev/fake0"}, hooks));
        QCOMPARE(facility.opened.size(), size_t(1));
        QCOMPARE(facility.opened[0]->writes, QByteArrayList{"ld=1\r"});
        QCOMPARE(facility.opened[0]->closes, 1);
        QVERIFY(facility.opened[0]->destroyed);
    }

    void status_names()
    {
        const std::pair<ExchangeStatus, const char*> names[] = {
            {ExchangeStatus::Ok, "ok"},
            {ExchangeStatus::Refused, "refused"},
            {ExchangeStatus::Silent, "silent"},
            {ExchangeStatus::Cut, "cut"},
            {ExchangeStatus::PortError, "port_error"},
            {ExchangeStatus::IoError, "io_error"},
        };
        for (const auto& [status, name] : names)
            QCOMPARE(status_name(status), QString::fromLatin1(name));
    }
};

QTEST_MAIN(TestExchange)
#include "test_exchange.moc"
