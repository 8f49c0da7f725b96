// The monitor's polls over a fake facility, their rounds timed by a clock the test moves: the
// reading each query's exchange gives, the order of polls and an operator's exchange, skipped
// rounds, a port that vanishes and comes back, and Stop.

#include "base/messages.h"
#include "commands/command_list.h"
#include "polling/poll_schedule.h"
#include "support/fake_serial.h"
#include "support/manual_poll_clock.h"
#include "support/trace_capture.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace std::chrono_literals;

namespace {

struct Taken {
    QString query;
    Reading reading;
};

// A schedule polling te?, ld? and lht? every second on a device that answers each by name.
struct PollFixture {
    PollFixture()
    {
        facility.answer = answer_by_name;
        facility.on_open = [this](const QString& name) {
            if (gone)
                throw SerialError(SerialError::Kind::NotFound, "gone");
            Q_UNUSED(name);
        };
        auto manual = std::make_unique<ManualPollClock>();
        clock = manual.get();
        schedule = std::make_unique<PollSchedule>(
            line, [] { return QStringLiteral("/dev/fake0"); }, std::move(manual));
        PollSettings settings;
        settings.queries = {"te?", "ld?", "lht?"};
        settings.interval = 1000ms;
        schedule->set_settings(settings);
        QObject::connect(schedule.get(), &PollSchedule::reading_taken,
                         [this](const QString& query, const QDateTime&, const Reading& reading) {
                             taken.append({query, reading});
                         });
    }
    ~PollFixture()
    {
        schedule.reset();
        line.cancel_all();
    }

    bool wait_for_readings(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return taken.size() >= count; }, 10000);
    }
    // The requests written so far, in order.
    QByteArrayList writes() const
    {
        QByteArrayList all;
        for (const auto& port : facility.opened)
            all += port->writes;
        return all;
    }

    TraceCapture trace;
    std::shared_ptr<FakeFacility> shared_facility = std::make_shared<FakeFacility>();
    FakeFacility& facility = *shared_facility;
    std::atomic<bool> gone{false};
    SerialLine line{shared_facility, {}};
    ManualPollClock* clock = nullptr;
    std::unique_ptr<PollSchedule> schedule;
    QList<Taken> taken;
};

} // namespace

class TestPollSchedule : public QObject {
    Q_OBJECT

private slots:
    // The Monitor's first settings: its queries each answer in one line, so a round takes the
    // time of its bytes on the wire (at most 32 a query and its reply, ten bits each at 19200
    // baud) and a grace each; the interval holds ten such rounds, so that a slower controller
    // skips none.
    void first_round_fits_the_first_interval()
    {
        const PollSettings first;
        QVERIFY(!first.queries.isEmpty());
        std::chrono::duration<double> round{0};
        for (const QString& query : first.queries) {
            QVERIFY2(command_catalogue().answers_in_one_line(query), qPrintable(query));
            round += std::chrono::duration<double>(32 * 10 / 19200.0) + first.reply.grace;
        }
        QVERIFY2(round * 10 <= first.interval,
                 qPrintable(QString::number(round.count()) + " s a round"));
    }

    // A round asks its queries in order, one at a time, and the next starts an interval after
    // it. The polls leave no line in the trace.
    void rounds_on_the_interval()
    {
        PollFixture poll;
        poll.schedule->start();
        QVERIFY(poll.wait_for_readings(3));
        QCOMPARE(poll.taken[0].query, "te?");
        QCOMPARE(poll.taken[0].reading.value, 25.0);
        QCOMPARE(poll.taken[1].query, "ld?");
        QCOMPARE(poll.taken[1].reading.value, 1.0);
        QCOMPARE(poll.taken[2].query, "lht?");
        QCOMPARE(poll.taken[2].reading.value, 31.5);
        QCOMPARE(poll.clock->due_at(), 1000ms);
        poll.clock->advance(999ms);
        QTest::qWait(20);
        QCOMPARE(poll.taken.size(), 3);
        poll.clock->advance(1ms);
        QVERIFY(poll.wait_for_readings(6));
        QCOMPARE(poll.writes(),
                 (QByteArrayList{"te?\r", "ld?\r", "lht?\r", "te?\r", "ld?\r", "lht?\r"}));
        QVERIFY(poll.facility.pauses.empty()); // each read from the moment it was written
        QVERIFY(poll.trace.lines.isEmpty());
    }

    // An operator's exchange made during a poll runs right after it, before the round goes on.
    void operator_waits_for_one_poll()
    {
        PollFixture poll;
        poll.facility.hold(3ms); // while the first poll waits for its reply
        poll.schedule->start();
        QVERIFY(QTest::qWaitFor([&] { return poll.facility.held(); }, 10000));
        ExchangeRequest send;
        send.command = "ts?";
        send.settings.port = "/dev/fake0";
        QByteArrayList answered;
        poll.line.request_exchange(
            send, &poll.line, [&](const ExchangeOutcome& outcome) { answered = outcome.lines; });
        poll.facility.release();
        QVERIFY(poll.wait_for_readings(3));
        QCOMPARE(poll.writes(), (QByteArrayList{"te?\r", "ts?\r", "ld?\r", "lht?\r"}));
        QCOMPARE(answered, QByteArrayList{"invalid command!\r\n"}); // its own outcome only
        QCOMPARE(poll.taken.size(), 3); // the operator's reply is no reading
    }

    // A round that outlasts its interval skips the starts it missed: one round follows, not
    // three.
    void missed_rounds_skipped()
    {
        PollFixture poll;
        QSignalSpy skipped(poll.schedule.get(), &PollSchedule::rounds_skipped);
        poll.facility.hold(50ms);
        poll.schedule->start();
        QVERIFY(QTest::qWaitFor([&] { return poll.facility.held(); }, 10000));
        poll.clock->advance(3500ms);
        poll.facility.release();
        QVERIFY(poll.wait_for_readings(3));
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped[0][0].toInt(), 3); // the rounds due at 1, 2 and 3 s
        QCOMPARE(skipped[0][1].value<std::chrono::milliseconds>(), 3500ms);
        QCOMPARE(poll.clock->due_at(), 4000ms);
        poll.clock->advance(500ms);
        QVERIFY(poll.wait_for_readings(6));
        QTest::qWait(20);
        QCOMPARE(poll.taken.size(), 6);
        QCOMPARE(poll.clock->due_at(), 5000ms);
    }

    // A vanished port ends its round with a port error, told once; each interval tries again,
    // and the polls go on by themselves when the port is back.
    void vanish_and_resume()
    {
        PollFixture poll;
        QSignalSpy lost(poll.schedule.get(), &PollSchedule::port_lost);
        QSignalSpy back(poll.schedule.get(), &PollSchedule::port_back);
        poll.schedule->start();
        QVERIFY(poll.wait_for_readings(3));
        poll.gone = true;
        for (qsizetype round = 1; round <= 2; ++round) {
            poll.clock->advance(1000ms);
            QVERIFY(poll.wait_for_readings(3 + round));
            QVERIFY(QTest::qWaitFor([&] { return poll.clock->due_at().has_value(); }, 10000));
            QCOMPARE(poll.taken.last().query, "te?");
            QCOMPARE(poll.taken.last().reading.status, ReadingStatus::PortError);
        }
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost[0][0].toString(), message::port_gone("/dev/fake0").trimmed());
        // The first round's three polls on one opening; the failed rounds asked nothing more.
        QCOMPARE(poll.facility.opened.size(), size_t(1));
        poll.gone = false;
        poll.clock->advance(1000ms);
        QVERIFY(poll.wait_for_readings(8));
        QCOMPARE(back.size(), 1);
        QCOMPARE(poll.taken.last().reading.value, 31.5);
    }

    // A port that another program holds is not gone: the poll is tried again within the round,
    // and told as busy only when the round's time is up. Busy is never a lost port.
    void busy_port_tried_again_within_the_round_data()
    {
        QTest::addColumn<int>("busy_opens");
        QTest::addColumn<qsizetype>("readings");
        QTest::addColumn<ReadingStatus>("first_status");
        QTest::newRow("free again within the round") << 3 << qsizetype(3) << ReadingStatus::Ok;
        QTest::newRow("held all round") << 1000 << qsizetype(1) << ReadingStatus::Busy;
    }
    void busy_port_tried_again_within_the_round()
    {
        QFETCH(int, busy_opens);
        QFETCH(qsizetype, readings);
        QFETCH(ReadingStatus, first_status);
        PollFixture poll;
        QSignalSpy lost(poll.schedule.get(), &PollSchedule::port_lost);
        std::atomic<int> busy_left{busy_opens};
        poll.facility.on_open = [&busy_left](const QString&) {
            if (busy_left-- > 0)
                throw SerialError(SerialError::Kind::Busy, "held");
        };
        poll.schedule->start();
        while (poll.taken.isEmpty()) {
            QVERIFY(QTest::qWaitFor(
                [&] { return poll.clock->due_at().has_value() || !poll.taken.isEmpty(); }, 10000));
            if (poll.taken.isEmpty()) {
                QVERIFY(poll.clock->now() < 1000ms);
                poll.clock->advance(poll_busy_retry);
            }
        }
        QVERIFY(poll.wait_for_readings(readings));
        QCOMPARE(poll.taken.size(), readings);
        QCOMPARE(poll.taken[0].query, "te?");
        QCOMPARE(poll.taken[0].reading.status, first_status);
        if (first_status == ReadingStatus::Busy) {
            QCOMPARE(poll.taken[0].reading.text, message::port_busy("/dev/fake0").trimmed());
            QCOMPARE(poll.clock->due_at(), 1000ms); // the next round, on time
        }
        QVERIFY(lost.isEmpty());
    }

    // Stop ends the poll under way at once, while it waits for its reply, and tells no reading of
    // it; nothing else is asked. Start goes on from there.
    void stop_ends_the_poll_under_way()
    {
        PollFixture poll;
        poll.facility.hold(3ms);
        poll.schedule->start();
        QVERIFY(QTest::qWaitFor([&] { return poll.facility.held(); }, 10000));
        poll.schedule->stop();
        // Served after the poll, in the line's order.
        bool listed = false;
        poll.line.request_port_list(&poll.line, [&](const PortListing&) { listed = true; });
        QVERIFY(QTest::qWaitFor([&] { return listed; }, 10000));
        QCOMPARE(poll.facility.clock.now, 3ms); // the release never came
        QVERIFY(poll.facility.opened[0]->destroyed);
        poll.clock->advance(5000ms);
        QTest::qWait(50);
        QVERIFY(poll.taken.isEmpty());
        QCOMPARE(poll.writes(), QByteArrayList{"te?\r"});
        QVERIFY(!poll.clock->due_at());
        poll.facility.hold_at.reset();
        poll.schedule->start();
        QVERIFY(poll.wait_for_readings(3));
        QCOMPARE(poll.taken[0].query, "te?");
    }

    // A device that babbles without end has its poll cut at the reply timeout (a query of one
    // line) or at the poll's bound (one of several lines), not the link's minute: an operator's
    // exchange behind it waits no longer than that.
    void babbling_poll_is_cut_at_its_bound()
    {
        const std::pair<QString, std::chrono::milliseconds> cases[] = {
            {"te?", OneLineReply{}.reply_timeout},
            {"state?",
             std::chrono::round<std::chrono::milliseconds>(monitor_wait_s * 1s) + poll_time_limit},
        };
        for (const auto& [query, bound] : cases) {
            PollFixture poll;
            poll.facility.answer = {};
            PollSettings one_query = poll.schedule->settings();
            one_query.queries = {query};
            poll.schedule->set_settings(one_query);
            for (auto t = 5ms; t < 60s; t += 100ms)
                poll.facility.next_script.push_back({t, "x", std::nullopt});
            poll.schedule->start();
            QVERIFY(poll.wait_for_readings(1));
            QCOMPARE(poll.taken[0].reading.status, ReadingStatus::Cut);
            QVERIFY2(poll.facility.clock.now <= bound + 100ms,
                     qPrintable(query + ' ' + QString::number(poll.facility.clock.now.count())));
        }
    }
};

QTEST_MAIN(TestPollSchedule)
#include "test_poll_schedule.moc"
