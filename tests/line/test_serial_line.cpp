// The one owner of the serial line, over a fake facility on a fake clock: requests served one at
// a time in the order made, each outcome back to its own requester on the requester's thread,
// cancels of running and waiting requests, the port listing a Send makes first, the port kept
// open across a burst of the program's own exchanges, and the end of the line, also when the
// facility never returns from an open.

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
Q_DECLARE_METATYPE(Requester)

namespace {

ExchangeRequest request_for(const QString& command, bool list_ports_first = false)
{
    ExchangeRequest request;
    request.command = command;
    request.settings.port = QStringLiteral("/dev/fake0");
    request.list_ports_first = list_ports_first;
    return request;
}

// A Monitor's poll of a query that answers in one line.
ExchangeRequest poll_of(const QString& query, bool another_follows = false)
{
    ExchangeRequest request = request_for(query);
    request.requester = Requester::Monitor;
    request.settings.one_line = OneLineReply{};
    request.another_follows = another_follows;
    return request;
}

// Long enough that an announced exchange is never missed, however loaded the machine.
constexpr std::chrono::milliseconds patient_follow_wait = 10s;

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

    // A request ahead of the queue goes next, once the one under way has ended: before every
    // request that waited, which keep their order behind it.
    void ahead_of_queue_goes_next()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->answer = answer_by_name;
        facility->hold(1ms);
        SerialLine line(facility, {});
        Outcomes done(line);
        const auto running = done.ask(request_for("version?"));
        QVERIFY(QTest::qWaitFor([&] { return facility->held(); }, 10000));
        const auto poll = done.ask(poll_of("te?"));
        const auto send = done.ask(request_for("lht?"));
        ExchangeRequest laser_off = request_for("ld=0");
        laser_off.ahead_of_queue = true;
        const auto first = done.ask(laser_off);
        facility->release();
        QVERIFY(done.wait_for(4));
        QCOMPARE(done.ids, (QList<SerialLine::RequestId>{running, first, poll, send}));
        QStringList written;
        for (const auto& port : facility->opened)
            for (const QByteArray& bytes : port->writes)
                written.append(QString::fromLatin1(bytes));
        QCOMPARE(written, (QStringList{"version?\r", "ld=0\r", "te?\r", "lht?\r"}));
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

    // The program's own exchanges on one port with one link settings keep it open between
    // them, whether they wait in the queue or are announced one by one; the operator's open
    // their own, and a change of port or link settings opens afresh. The port is closed once
    // the last is done.
    void burst_opens_once_data()
    {
        QTest::addColumn<Requester>("requester");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QList<int>>("silences_s"); // 0: a one-line reply
        QTest::addColumn<bool>("announced");        // each asked once the one before is in
        QTest::addColumn<int>("opens");
        const QStringList four(4, "/dev/fake0");
        const QList<int> one_line(4, 0);
        QTest::newRow("a round queued") << Requester::Monitor << four << one_line << false << 1;
        QTest::newRow("a round announced") << Requester::Monitor << four << one_line << true << 1;
        QTest::newRow("a script's") << Requester::Script << four << one_line << true << 1;
        QTest::newRow("the operator's") << Requester::Operator << four << one_line << false << 4;
        QTest::newRow("another port")
            << Requester::Monitor << QStringList{"/dev/fake0", "/dev/fake0", "/dev/fake1"}
            << QList<int>{0, 0, 0} << true << 2;
        QTest::newRow("other link settings")
            << Requester::Monitor << QStringList(3, "/dev/fake0") << QList<int>{0, 1, 3} << false
            << 2; // a one-line reply's timeout of 1 s is the link's read timeout of 1 s
    }
    void burst_opens_once()
    {
        QFETCH(Requester, requester);
        QFETCH(QStringList, ports);
        QFETCH(QList<int>, silences_s);
        QFETCH(bool, announced);
        QFETCH(int, opens);
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->answer = answer_by_name;
        SerialLine line(facility, {}, patient_follow_wait);
        Outcomes done(line);
        const auto request = [&](qsizetype i) {
            ExchangeRequest next = poll_of("te?", announced && i + 1 < ports.size());
            next.requester = requester;
            next.settings.port = ports[i];
            if (silences_s[i] != 0) {
                next.settings.one_line.reset();
                next.settings.silence = std::chrono::seconds(silences_s[i]);
            }
            return next;
        };
        if (!announced)
            facility->hold(1ms); // the first exchange runs until all the others wait behind it
        for (qsizetype i = 0; i < ports.size(); ++i) {
            done.ask(request(i));
            if (announced)
                QVERIFY(done.wait_for(i + 1));
        }
        if (!announced) {
            QVERIFY(QTest::qWaitFor([&] { return facility->held(); }, 10000));
            facility->release();
        }
        QVERIFY(done.wait_for(ports.size()));
        QCOMPARE(facility->opened.size(), size_t(opens));
        qsizetype writes = 0;
        for (const auto& port : facility->opened) {
            QCOMPARE(port->closes, 1); // the last one closed its port before its outcome came
            writes += port->writes.size();
        }
        QCOMPARE(writes, ports.size());
        for (const ExchangeOutcome& outcome : done.outcomes)
            QCOMPARE(outcome.lines, QByteArrayList{"te\t25.0\xb0"
                                                   "C\r\n"});
    }

    // A byte that comes while the port is held between two exchanges is discarded before the
    // next request is written: it is in neither reply.
    void stray_byte_between_exchanges_is_discarded()
    {
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->answer = answer_by_name;
        facility->next_script = {{40ms, "x", std::nullopt}}; // after ld? and its grace
        SerialLine line(facility, {}, patient_follow_wait);
        Outcomes done(line);
        done.ask(poll_of("ld?", true));
        QVERIFY(done.wait_for(1));
        facility->clock.now += 50ms; // the line is idle: the stray byte comes meanwhile
        done.ask(poll_of("te?"));
        QVERIFY(done.wait_for(2));
        QCOMPARE(facility->opened.size(), size_t(1));
        QCOMPARE(done.outcomes[0].lines, QByteArrayList{"ld\t1\r\n"});
        QCOMPARE(done.outcomes[1].lines, QByteArrayList{"te\t25.0\xb0"
                                                        "C\r\n"});
        QCOMPARE(facility->opened[0]->writes, (QByteArrayList{"ld?\r", "te?\r"}));
    }

    // A failure in the middle of a burst closes the port, and the next exchange opens it
    // afresh. A device that vanished while its port was held is met as an opening meets it.
    void failure_mid_burst_reopens_data()
    {
        QTest::addColumn<bool>("vanishes"); // else the second write fails
        QTest::addColumn<QList<ExchangeStatus>>("statuses");
        QTest::addColumn<int>("opens");
        QTest::newRow("write fails")
            << false
            << QList<ExchangeStatus>{ExchangeStatus::Ok, ExchangeStatus::IoError,
                                     ExchangeStatus::Ok}
            << 2;
        QTest::newRow("device vanishes")
            << true
            << QList<ExchangeStatus>{ExchangeStatus::Ok, ExchangeStatus::PortError,
                                     ExchangeStatus::PortError}
            << 1;
    }
    void failure_mid_burst_reopens()
    {
        QFETCH(bool, vanishes);
        QFETCH(QList<ExchangeStatus>, statuses);
        QFETCH(int, opens);
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->answer = answer_by_name;
        auto gone = std::make_shared<std::atomic<bool>>(false);
        facility->on_open = [gone](const QString&) {
            if (*gone)
                throw SerialError(SerialError::Kind::NotFound, "gone");
        };
        facility->prepare_port = [gone, writes = std::make_shared<int>(0),
                                  vanishes](FakePort& port) {
            port.fail_on_discard = [gone] {
                if (*gone)
                    throw SerialError(SerialError::Kind::NotFound, "gone");
            };
            if (!vanishes) {
                port.fail_on_write = [writes] {
                    if (++*writes == 2)
                        throw SerialError(SerialError::Kind::Other, "write failed");
                };
            }
        };
        SerialLine line(facility, {}, patient_follow_wait);
        Outcomes done(line);
        done.ask(poll_of("ld?", true));
        QVERIFY(done.wait_for(1));
        *gone = vanishes;
        done.ask(poll_of("te?"));
        done.ask(poll_of("lht?"));
        QVERIFY(done.wait_for(3));
        QList<ExchangeStatus> came;
        for (const ExchangeOutcome& outcome : done.outcomes)
            came.append(outcome.status);
        QCOMPARE(came, statuses);
        QCOMPARE(facility->opened.size(), size_t(opens));
        QCOMPARE(facility->opened[0]->closes, 1);
        if (vanishes) {
            // As the opening of a port that is gone says it, the second as the third.
            QCOMPARE(done.outcomes[1].failures, done.outcomes[2].failures);
            QCOMPARE(done.outcomes[1].failures, QStringList{message::port_gone("/dev/fake0")});
        }
    }

    // A port kept for an announced exchange is closed when none comes within the line's
    // follow_wait, and when another request comes first: the operator's opens its own.
    void held_port_closed_when_none_follows_data()
    {
        QTest::addColumn<bool>("operator_next");
        QTest::newRow("none follows") << false;
        QTest::newRow("the operator's comes") << true;
    }
    void held_port_closed_when_none_follows()
    {
        QFETCH(bool, operator_next);
        TraceCapture trace;
        auto facility = std::make_shared<FakeFacility>();
        facility->answer = answer_by_name;
        SerialLine line(facility, {}, operator_next ? patient_follow_wait : 1ms);
        Outcomes done(line);
        done.ask(poll_of("ld?", true));
        QVERIFY(done.wait_for(1));
        if (operator_next) {
            done.ask(request_for("te?"));
            QVERIFY(done.wait_for(2));
            QCOMPARE(facility->opened.size(), size_t(2));
            QCOMPARE(facility->opened[1]->closes, 1);
        }
        QVERIFY(QTest::qWaitFor([&] { return facility->closings >= int(facility->opened.size()); },
                                10000));
        QCOMPARE(facility->opened[0]->closes, 1);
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
