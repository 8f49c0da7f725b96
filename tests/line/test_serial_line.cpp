// The one owner of the serial line, over a fake facility on a fake clock: requests served one at
// a time in the order made, each outcome back to its own requester on the requester's thread,
// cancels of running and waiting requests, the port listing a Send makes first, and the end of
// the line, also when the facility never returns from an open.

#include "base/messages.h"
#include "line/serial_line.h"
#include "support/fake_serial.h"
#include "support/trace_capture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <thread>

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

// One requester: the outcomes of its exchanges, in the order they came, with the thread they
// came on.
struct Outcomes : QObject {
    explicit Outcomes(SerialLine& line)
        : line(line)
    {
    }
    SerialLine::RequestId ask(const ExchangeRequest& request)
    {
        auto id = std::make_shared<SerialLine::RequestId>();
        *id = line.request_exchange(request, this, [this, id](const ExchangeOutcome& outcome) {
            ids.append(*id);
            outcomes.append(outcome);
            on_requester_thread = on_requester_thread && QThread::currentThread() == thread();
        });
        return *id;
    }
    bool wait_for(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return outcomes.size() >= count; }, 10000);
    }
    SerialLine& line;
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
        auto facility = std::make_shared<FakeFacility>();
        facility->next_script = {{5ms, "done\r\n", std::nullopt}};
        SerialLine line(facility, {});
        Outcomes done(line);
        QList<SerialLine::RequestId> asked;
        for (const char* command : {"ld=1", "te?", "ts?"})
            asked.append(done.ask(request_for(command)));
        QVERIFY(done.wait_for(3));
        QCOMPARE(done.ids, asked);
        QVERIFY(done.on_requester_thread);
        QCOMPARE(facility->opened.size(), size_t(3));
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(facility->opened[i]->writes.size(), 1);
            QCOMPARE(facility->opened[i]->closes, 1); // never kept open between exchanges
        }
        QCOMPARE(facility->opened[1]->writes[0], QByteArray("te?\r"));
        for (const ExchangeOutcome& outcome : done.outcomes)
            QCOMPARE(outcome.lines, QByteArrayList{"done\r\n"});
    }

    // Each requester hears of its own requests only; one that is gone by the time its outcome
    // comes hears nothing, and the others are served as ever.
    void outcomes_go_to_their_requester()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->answer = answer_by_name;
        SerialLine line(facility, {});
        Outcomes window(line);
        Outcomes monitor(line);
        auto gone = std::make_unique<Outcomes>(line);
        const auto te = monitor.ask(request_for("te?"));
        const auto version = window.ask(request_for("version?"));
        gone->ask(request_for("ld?"));
        const auto lht = monitor.ask(request_for("lht?"));
        gone.reset();
        QVERIFY(monitor.wait_for(2));
        QVERIFY(window.wait_for(1));
        QCOMPARE(window.ids, QList<SerialLine::RequestId>{version});
        QCOMPARE(window.outcomes[0].lines, QByteArrayList{"version\tV11AEe\r\n"});
        QCOMPARE(monitor.ids, (QList<SerialLine::RequestId>{te, lht}));
        QCOMPARE(facility->opened.size(), size_t(4)); // the one gone was served all the same
        bool listed = false;
        line.request_port_list(&window, [&](const PortListing&) { listed = true; });
        QVERIFY(QTest::qWaitFor([&] { return listed; }, 10000));
        QCOMPARE(window.outcomes.size(), 1);
        QCOMPARE(monitor.outcomes.size(), 2);
    }

    // Cancelled while running: it stops at its next wait with the reply so far; cancelled while
    // waiting: it never touches the port and is told at once. Others go on.
    void cancel_running_and_waiting()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        for (int i = 1; i < 100; ++i)
            facility->next_script.push_back({std::chrono::milliseconds(900 * i), "a\n", {}});
        facility->hold(2s);
        SerialLine line(facility, {});
        Outcomes done(line);
        const auto running = done.ask(request_for("version?"));
        const auto waiting = done.ask(request_for("ld=1"));
        const auto after = done.ask(request_for("te?"));
        QVERIFY(QTest::qWaitFor([&] { return facility->held(); }, 10000));
        line.cancel(waiting);
        line.cancel(running);
        QVERIFY(done.wait_for(3));
        // The one taken out of the queue is told at once.
        QCOMPARE(done.ids, (QList<SerialLine::RequestId>{waiting, running, after}));
        QCOMPARE(done.outcomes[0].status, ExchangeStatus::NotSent);
        QCOMPARE(done.outcomes[1].status, ExchangeStatus::Cut);
        QCOMPARE(done.outcomes[1].notice, message::exchange_cancelled);
        QCOMPARE(done.outcomes[1].lines, QByteArrayList(2, "a\n")); // at 0.9 s and 1.8 s
        QCOMPARE(facility->opened.size(), size_t(2));               // version? and te?, never ld=1
        QCOMPARE(facility->opened[1]->writes, QByteArrayList{"te?\r"});
        line.cancel(running); // long over: nothing happens
    }

    // The end of the line: what runs stops, what waits is dropped, and the port is closed by
    // the time the line is gone.
    void cancel_all_at_the_end()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->hold(500ms);
        {
            SerialLine line(facility, {});
            Outcomes done(line);
            done.ask(request_for("version?"));
            done.ask(request_for("ld=1"));
            QVERIFY(QTest::qWaitFor([&] { return facility->held(); }, 10000));
        }
        QCOMPARE(facility->opened.size(), size_t(1));
        QCOMPARE(facility->opened[0]->closes, 1);
        QVERIFY(facility->opened[0]->destroyed);
    }

    // A driver that never returns from an open does not keep the program from ending: the line
    // waits a second for it, then leaves its thread behind, which keeps what it uses alive
    // until it ends.
    void end_with_an_open_that_hangs()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        struct Driver {
            std::atomic<bool> opening{false};
            std::atomic<bool> returns{false};
        };
        auto driver = std::make_shared<Driver>(); // the thread may outlive a failed check
        facility->on_open = [driver](const QString&) {
            driver->opening = true;
            while (!driver->returns)
                std::this_thread::sleep_for(1ms);
        };
        const std::weak_ptr<FakeFacility> facility_in_use = facility;
        QElapsedTimer ending;
        {
            auto line = std::make_unique<SerialLine>(facility, QStringList{});
            facility.reset();
            Outcomes done(*line);
            done.ask(request_for("version?"));
            QVERIFY(QTest::qWaitFor([&] { return driver->opening.load(); }, 10000));
            ending.start();
            line.reset();
            QVERIFY(done.outcomes.isEmpty());
        }
        QCOMPARE_LT(ending.elapsed(), 2000);
        QVERIFY(!facility_in_use.expired());
        driver->returns = true;
        QVERIFY(QTest::qWaitFor([&] { return facility_in_use.expired(); }, 10000));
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
        auto facility = std::make_shared<FakeFacility>();
        facility->ports = ports;
        if (listing_fails)
            facility->list_failure = SerialError(SerialError::Kind::Other, "no bus");
        SerialLine line(facility, {});
        Outcomes done(line);
        done.ask(request_for("ld=1", true));
        QVERIFY(done.wait_for(1));
        QCOMPARE(done.outcomes[0].status, status);
        QCOMPARE(done.outcomes[0].failures, failures);
        QCOMPARE(facility->opened.size(), size_t(status == ExchangeStatus::PortError ? 0 : 1));
    }

    void port_list_with_pinned_ports_first()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->ports = {"/dev/ttyS0", "/dev/pts/3"};
        SerialLine line(facility, {"/dev/pts/3"});
        std::optional<PortListing> listed;
        line.request_port_list(&line, [&](const PortListing& listing) { listed = listing; });
        QVERIFY(QTest::qWaitFor([&] { return listed.has_value(); }, 10000));
        QCOMPARE(listed->ports, (QStringList{"/dev/pts/3", "/dev/ttyS0"}));
    }

    // The monitor's polls, failed ones too, leave the trace to the other requesters.
    void polls_leave_no_trace()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->open_failure = SerialError(SerialError::Kind::NotFound, "gone");
        SerialLine line(facility, {});
        Outcomes done(line);
        ExchangeRequest poll = request_for("te?");
        poll.requester = Requester::Monitor;
        done.ask(poll);
        QVERIFY(done.wait_for(1));
        QCOMPARE(done.outcomes[0].status, ExchangeStatus::PortError);
        QCOMPARE(trace.lines, QStringList{});
        done.ask(request_for("ld?"));
        QVERIFY(done.wait_for(2));
        QCOMPARE(done.outcomes[1].status, ExchangeStatus::PortError);
        QVERIFY(!trace.lines.isEmpty()); // the same failure, the operator's
    }

    // What the facility does not foresee comes back as Error 3 with its reason, the port closed.
    void unforeseen_failure_is_error_3()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->prepare_port = [](FakePort& port) {
            port.fail_on_write = [] { throw std::runtime_error("bad state"); };
        };
        SerialLine line(facility, {});
        Outcomes done(line);
        done.ask(request_for("ld=1"));
        QVERIFY(done.wait_for(1));
        QCOMPARE(done.outcomes[0].status, ExchangeStatus::IoError);
        QCOMPARE(done.outcomes[0].failures,
                 (QStringList{message::error_3, message::error_3_reason("bad state")}));
        QCOMPARE(facility->opened[0]->closes, 1);
    }
};

QTEST_MAIN(TestSerialLine)
#include "test_serial_line.moc"
