// The one owner of the serial line, over a fake facility on a fake clock: requests served one at
// a time in the order made, outcomes back on the requester's thread, cancels of running and
// waiting requests, the port listing a Send makes first, and the end of the line.

#include "base/messages.h"
#include "line/serial_line.h"
#include "support/fake_serial.h"
#include "support/trace_capture.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ExchangeStatus)

namespace {

ExchangeRequest request_for(const QString& command, bool list_ports_first = false)
{
    ExchangeRequest request;
    request.command = command;
    request.settings.port = QStringLiteral("/dev/fake0");
    request.list_ports_first = list_ports_first;
    return request;
}

// The outcomes of a line, in the order they came, with the thread they came on.
struct Outcomes {
    explicit Outcomes(SerialLine& line)
    {
        QObject::connect(&line, &SerialLine::exchange_done, &line,
                         [this](SerialLine::RequestId id, const ExchangeOutcome& outcome) {
                             ids.append(id);
                             outcomes.append(outcome);
                             on_requester_thread =
                                 on_requester_thread && QThread::currentThread() == qApp->thread();
                         });
    }
    bool wait_for(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return outcomes.size() >= count; }, 10000);
    }
    QList<SerialLine::RequestId> ids;
    QList<ExchangeOutcome> outcomes;
    bool on_requester_thread = true;
};

} // namespace

class TestSerialLine : public QObject {
    Q_OBJECT

private slots:
    void requests_served_in_order()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.next_script = {{5ms, "done\r\n", std::nullopt}};
        SerialLine line(facility, {});
        Outcomes done(line);
        QList<SerialLine::RequestId> asked;
        for (const char* command : {"ld=1", "te?", "ts?"})
            asked.append(line.request_exchange(request_for(command)));
        QVERIFY(done.wait_for(3));
        QCOMPARE(done.ids, asked);
        QVERIFY(done.on_requester_thread);
        QCOMPARE(facility.opened.size(), size_t(3));
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(facility.opened[i]->writes.size(), 1);
            QCOMPARE(facility.opened[i]->closes, 1); // never kept open between exchanges
        }
        QCOMPARE(facility.opened[1]->writes[0], QByteArray("te?\r"));
        for (const ExchangeOutcome& outcome : done.outcomes)
            QCOMPARE(outcome.lines, QByteArrayList{"done\r\n"});
    }

    // Cancelled while running: it stops at its next wait with the reply so far; cancelled while
    // waiting: it never touches the port and is told at once. Others go on.
    void cancel_running_and_waiting()
    {
        TraceCapture trace;
        FakeFacility facility;
        for (int i = 1; i < 100; ++i)
            facility.next_script.push_back({std::chrono::milliseconds(900 * i), "a\n", {}});
        facility.hold(2s);
        SerialLine line(facility, {});
        Outcomes done(line);
        const auto running = line.request_exchange(request_for("version?"));
        const auto waiting = line.request_exchange(request_for("ld=1"));
        const auto after = line.request_exchange(request_for("te?"));
        QVERIFY(QTest::qWaitFor([&] { return facility.held(); }, 10000));
        line.cancel(waiting);
        line.cancel(running);
        QVERIFY(done.wait_for(3));
        // The one taken out of the queue is told at once.
        QCOMPARE(done.ids, (QList<SerialLine::RequestId>{waiting, running, after}));
        QCOMPARE(done.outcomes[0].status, ExchangeStatus::NotSent);
        QCOMPARE(done.outcomes[1].status, ExchangeStatus::Cut);
        QCOMPARE(done.outcomes[1].notice, message::exchange_cancelled);
        QCOMPARE(done.outcomes[1].lines, QByteArrayList(2, "a\n")); // at 0.9 s and 1.8 s
        QCOMPARE(facility.opened.size(), size_t(2));                // version? and te?, never ld=1
        QCOMPARE(facility.opened[1]->writes, QByteArrayList{"te?\r"});
        line.cancel(running); // long over: nothing happens
    }

    // The end of the line: what runs stops, what waits is dropped, and the port is closed by
    // the time the line is gone.
    void cancel_all_at_the_end()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.hold(500ms);
        {
            SerialLine line(facility, {});
            Outcomes done(line);
            line.request_exchange(request_for("version?"));
            line.request_exchange(request_for("ld=1"));
            QVERIFY(QTest::qWaitFor([&] { return facility.held(); }, 10000));
        }
        QCOMPARE(facility.opened.size(), size_t(1));
        QCOMPARE(facility.opened[0]->closes, 1);
        QVERIFY(facility.opened[0]->destroyed);
    }

    // A Send lists the ports first: Error 5 when there is none; a failed listing is told, and
    // the exchange goes on.
    void ports_listed_first_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("listing_fails");
        QTest::addColumn<ExchangeStatus>("status");
        QTest::addColumn<QStringList>("failures");
        QTest::newRow("a port") << QStringList{"/dev/fake0"} << false << ExchangeStatus::Silent
                                << QStringList{};
        QTest::newRow("none") << QStringList{} << false << ExchangeStatus::PortError
                              << QStringList{message::error_5};
        QTest::newRow("listing fails") << QStringList{} << true << ExchangeStatus::Silent
                                       << QStringList{message::port_listing_failed("no bus")};
    }
    void ports_listed_first()
    {
        QFETCH(QStringList, ports);
        QFETCH(bool, listing_fails);
        QFETCH(ExchangeStatus, status);
        QFETCH(QStringList, failures);
        TraceCapture trace;
        FakeFacility facility;
        facility.ports = ports;
        if (listing_fails)
            facility.list_failure = SerialError(SerialError::Kind::Other, "no bus");
        SerialLine line(facility, {});
        Outcomes done(line);
        line.request_exchange(request_for("ld=1", true));
        QVERIFY(done.wait_for(1));
        QCOMPARE(done.outcomes[0].status, status);
        QCOMPARE(done.outcomes[0].failures, failures);
        QCOMPARE(facility.opened.size(), size_t(status == ExchangeStatus::PortError ? 0 : 1));
    }

    void port_list_with_pinned_ports_first()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.ports = {"/dev/ttyS0", "/dev/pts/3"};
        SerialLine line(facility, {"/dev/pts/3"});
        QSignalSpy listed(&line, &SerialLine::port_list_done);
        const auto id = line.request_port_list();
        QVERIFY(listed.wait());
        QCOMPARE(listed[0][0].value<SerialLine::RequestId>(), id);
        QCOMPARE(listed[0][1].value<PortListing>().ports,
                 (QStringList{"/dev/pts/3", "/dev/ttyS0"}));
    }

    // The monitor's polls, failed ones too, leave the trace to the other requesters.
    void polls_leave_no_trace()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.open_failure = SerialError(SerialError::Kind::NotFound, "gone");
        SerialLine line(facility, {});
        Outcomes done(line);
        ExchangeRequest poll = request_for("te?");
        poll.requester = Requester::Monitor;
        line.request_exchange(poll);
        line.request_exchange(request_for("ld?"));
        QVERIFY(done.wait_for(2));
        QCOMPARE(done.outcomes[0].status, ExchangeStatus::PortError);
        QCOMPARE(trace.lines, QStringList{"exception caught1:  gone"});
    }

    // What the facility does not foresee comes back as Error 3 with its reason, the port closed.
    void unforeseen_failure_is_error_3()
    {
        TraceCapture trace;
        FakeFacility facility;
        facility.prepare_port = [](FakePort& port) {
            port.fail_on_write = [] { throw std::runtime_error("bad state"); };
        };
        SerialLine line(facility, {});
        Outcomes done(line);
        line.request_exchange(request_for("ld=1"));
        QVERIFY(done.wait_for(1));
        QCOMPARE(done.outcomes[0].status, ExchangeStatus::IoError);
        QCOMPARE(done.outcomes[0].failures,
                 (QStringList{message::error_3, message::error_3_reason("bad state")}));
        QCOMPARE(facility.opened[0]->closes, 1);
        QVERIFY(trace.lines.contains("exception caught:  bad state"));
    }
};

QTEST_MAIN(TestSerialLine)
#include "test_serial_line.moc"
