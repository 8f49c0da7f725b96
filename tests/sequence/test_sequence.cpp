// The sequence file and its engine, on a fake line that answers as a controller and a clock
// moved by hand: the file's errors, ramps, settles, waits, every abort with the laser switched
// off first and read back, pause and resume, and the laser's permission.

#include "alarms/limit_check.h"
#include "base/messages.h"
#include "sequence/sequence_engine.h"
#include "sequence/sequence_file.h"
#include "serial_link/reply_text.h"
#include "support/manual_poll_clock.h"

#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Needed before AbortCause can be a column type of aborts_data() and be fetched in aborts(). The
// macro has to stand outside any namespace, hence its place above the unnamed one.
Q_DECLARE_METATYPE(AbortCause)

namespace {

// A controller behind a queue: settings answered done and held as written, queries answered
// with what is held. The test serves the queue; requests ahead of it go first.
class FakeLine : public SequenceLine {
public:
    // One request as the engine made it. serve() takes it off the queue and calls its done once,
    // whether it was answered, failed or cancelled.
    struct Sent {
        Id id;
        QString command;
        Done done;
    };

    // Only queues the request; done runs later, from serve(), so the caller holds the id before
    // its answer can arrive. Two requests ahead of the queue are served in reverse order, since
    // each goes to the very front.
    Id exchange(const QString& command, bool ahead_of_queue, Done done) override
    {
        const Sent sent{++last_id_, command, std::move(done)};
        if (ahead_of_queue)
            waiting.prepend(sent);
        else
            waiting.append(sent);
        return sent.id;
    }
    // Only notes the id. The request stays in waiting, and serve() still calls its done, with
    // NotSent, but leaves its command out of written.
    void cancel(Id id) override { cancelled.append(id); }

    // Answers what waits, and what comes of the answers, in turn.
    void serve()
    {
        // A done may call exchange() again, and the loop takes that request too, so a set value
        // and its read-back complete in one call without the clock moving. The request is taken
        // off first because done can change the queue.
        while (!waiting.isEmpty()) {
            const Sent sent = waiting.takeFirst();
            // Recorded before the answer is made, so a command sent while the port is gone counts
            // as written too. laser_not_confirmed_off() relies on this to count the attempts.
            if (!cancelled.contains(sent.id))
                written.append(sent.command);
            sent.done(answer(sent));
        }
    }
    // The commands written since the last call.
    QStringList take_written() { return std::exchange(written, {}); }

    // Keyed by the bare name, without ? or =. A name not held here is answered "invalid command!"
    // until a command sets it. Ramps in the tests start from the 25.0 of te.
    QHash<QString, QString> values{
        {"te", "25.0"}, {"ld", "0"}, {"lht", "25.0"}, {"ldtemp", "24.0"}, {"cw", "1"}};
    // Holds whole queries such as "te?", while reads_other holds bare names such as "te". An entry
    // in the other form matches nothing.
    QSet<QString> unreadable;  // queries answered "invalid command!"
    QSet<QString> reads_other; // settings read back as 99
    // While true, ld? reads 1 whatever was written, though ld=0 is still answered done.
    bool stubborn_laser = false;
    // While true, requests that are not cancelled end in PortError and values stay as they were.
    bool gone = false;
    QStringList written;
    QList<Id> cancelled;
    QList<Sent> waiting;

private:
    ExchangeOutcome answer(const Sent& sent)
    {
        ExchangeOutcome outcome;
        outcome.read = true;
        // Checked before the port, so a cancelled request reports NotSent even while the port is
        // gone.
        if (cancelled.contains(sent.id)) {
            outcome.status = ExchangeStatus::NotSent;
            return outcome;
        }
        if (gone) {
            outcome.status = ExchangeStatus::PortError;
            outcome.failures = {QStringLiteral("the port is gone")};
            return outcome;
        }
        const QString& command = sent.command;
        QByteArray reply;
        if (command.endsWith(u'?')) {
            const QString name = command.chopped(1);
            QString value = values.value(name);
            // Changes only the answer: values keeps what was written, so a set command succeeds
            // and its read-back differs.
            if (reads_other.contains(name))
                value = QStringLiteral("99");
            if (name == u"ld" && stubborn_laser)
                value = QStringLiteral("1");
            // The degree sign is the single Latin-1 byte b0. The literal is split because "\xb0C"
            // would take the C as a further hex digit of the escape. The laser and cw read as bare
            // numbers.
            const QByteArray unit = name == u"ld" || name == u"cw" ? ""
                                                                   : "\xb0"
                                                                     "C";
            reply = unreadable.contains(command) || !values.contains(name)
                        ? QByteArray("invalid command!")
                        : name.toLatin1() + '\t' + value.toLatin1() + unit;
        } else {
            // "te=25.1" is held as 25.1 under te. Any name is accepted and can be queried from
            // then on, so a test can use a setting that is missing from the starting values.
            values.insert(command.section(u'=', 0, 0), command.section(u'=', 1));
            reply = "done";
        }
        outcome.lines = {reply + "\r\n"};
        return outcome;
    }
    Id last_id_ = 0;
};

// Text that does not parse gives an empty sequence instead of stopping the test; the warning in
// the test's output then tells why the engine had no steps.
Sequence parsed(const QString& text)
{
    const SequenceParse parse = parse_sequence(text, QStringLiteral("test.seq"));
    if (!parse.errors.isEmpty())
        qWarning() << parse.errors;
    return parse.sequence.value_or(Sequence{});
}

// An engine on the fake line and the clock, with the limits of lht? checked as the Monitor
// checks them: a warning at 28 °C, an alarm at 30 °C.
struct Rig {
    explicit Rig(const QString& text)
        : engine(parsed(text), line, clock,
                 [this](const QString& query, const Reading& reading,
                        milliseconds time) -> std::optional<QString> {
                     // Readings of other queries never reach the limit check, so te or ldtemp may
                     // take any value without raising an alarm.
                     if (query != u"lht?")
                         return std::nullopt;
                     // A warning gives no text, just as a reading within limits does. Only an
                     // alarm is passed to the engine as a reason to refuse or abort.
                     if (check.take(time.count(), reading).severity != Severity::Alarm)
                         return std::nullopt;
                     return QStringLiteral("lht? above 30.0 °C high alarm");
                 })
    {
        Limits limits;
        limits.high_warning = 28;
        limits.high_alarm = 30;
        check.set_limits(limits);
    }
    // Moves the clock a second at a time, serving the line after each.
    void run_for(milliseconds time)
    {
        // Serves once before the clock moves, so what start(), resume() or an earlier change
        // queued is answered at the present time. A part of a second counts as a whole one: 1500
        // ms moves the clock 2 s.
        line.serve();
        for (milliseconds moved = 0ms; moved < time; moved += 1s) {
            clock.advance(1s);
            line.serve();
        }
    }
    // Builds the reading through the parser from reply text, for tests that hand the engine a
    // reading directly instead of having it query the line.
    Reading reading(const QString& name, const QString& value)
    {
        return parse_query_reading(name + u'?', name + u'\t' + value + QStringLiteral("°C"));
    }

    FakeLine line;
    ManualPollClock clock;
    LimitCheck check;
    // Declared last so that it is built after the line, clock and check it works with, and
    // destroyed before them. Its alarm callback holds this, so a Rig must stay where it was made.
    SequenceEngine engine;
};

const QStringList laser_off{"ld=0", "ld?"};

} // namespace

class TestSequence : public QObject {
    Q_OBJECT

private slots:
    void file_errors_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        const auto row = [](const char* line, const QString& reason) {
            QTest::newRow(line) << QString(line)
                                << QStringLiteral("test.seq:2: %1: %2").arg(reason, line);
        };
        row("tee=28", message::sequence_not_a_command);
        row("ramp te to 30", message::sequence_ramp_rate);
        row("ramp te to 30 at 0.5", message::sequence_ramp_rate);
        row("ramp te to 30 at 0.5 per day", message::sequence_ramp_rate);
        row("ramp te to 30 at 0 per min", message::sequence_positive);
        row("ramp te to 30 at 0.5 per min step 0", message::sequence_positive);
        row("ramp ld to 1 at 1 per s", message::sequence_ramp_laser);
        row("ramp save to 1 at 1 per s", message::sequence_not_a_setting);
        row("ramp te to 30,5 at 1 per s", message::sequence_bad_number);
        row("wait 30", message::sequence_bad_duration);
        row("wait 30 days", message::sequence_bad_duration);
        row("wait -1 s", message::sequence_bad_duration);
        row("wait 30 s please", message::sequence_unexpected);
        // A wait until must state its timeout; a settle may leave it out and gets 10 minutes, as
        // file_steps() shows.
        row("wait until lht? below 30 for 10 s", message::sequence_timeout_needed);
        row("wait until lht? under 30 timeout 1 min", message::sequence_wait_until_form);
        row("wait until lht! below 30 timeout 1 min", message::sequence_not_a_query);
        row("settle ldtemp? to", message::sequence_settle_form);
        row("settle ldtemp? to help? ", message::sequence_not_a_query);
        row("settle ldtemp? to te? within x", message::sequence_bad_number);
        row("log", message::sequence_log_text);
        // The abort settings run after the laser is confirmed off, so they may not switch it on
        // again. The next row refuses queries there too.
        row("on abort: ld=1", message::sequence_abort_laser_on);
        row("on abort: te?", message::sequence_abort_setting);
        row("te=28\x01", message::sequence_debug_only);
    }
    // Each line that does not parse is named with its file and line, and nothing is run.
    void file_errors()
    {
        QFETCH(QString, line);
        QFETCH(QString, error);
        const SequenceParse parse =
            parse_sequence(QStringLiteral("te=28  # first\n") + line + u'\n', "test.seq");
        // The error quotes the line without its outer spaces, and one row ends in a space, so the
        // expected text is trimmed to match. Comparing the whole list also proves that the good
        // first line, with its trailing comment, raises no error.
        QCOMPARE(parse.errors, QStringList{error.trimmed().replace("  ", " ")});
        QVERIFY(!parse.sequence);
    }

    void file_steps()
    {
        const SequenceParse parse =
            parse_sequence(QStringLiteral("# daily\n"
                                          "\n"
                                          "te=28 # warm\n"
                                          "wait 2 min\n"
                                          "ramp te to 30 at 0.5 per min step 0.2\n"
                                          "settle ldtemp? to te? within 0.05\n"
                                          "wait until lht? above 20 timeout 1 h\n"
                                          "ld=1\n"
                                          "log Dewar refilled\n"
                                          "on abort: te=25\n"),
                           "daily.seq");
        QVERIFY(parse.errors.isEmpty());
        const Sequence& sequence = *parse.sequence;
        QCOMPARE(sequence.steps.size(), 7);
        const SequenceStep& set = sequence.steps[0];
        QCOMPARE(set.line, 3);
        QCOMPARE(set.text, QStringLiteral("te=28"));
        QCOMPARE(set.read_back, QStringLiteral("te?"));
        QCOMPARE(sequence.steps[1].duration, 2min);
        const SequenceStep& ramp = sequence.steps[2];
        QCOMPARE(ramp.setting, QStringLiteral("te"));
        QCOMPARE(ramp.rate_per_s, 0.5 / 60);
        QCOMPARE(ramp.step, 0.2);
        const SequenceStep& settle = sequence.steps[3];
        QCOMPARE(settle.target_query, QStringLiteral("te?"));
        QCOMPARE(settle.tolerance, 0.05);
        // The file gives neither a for nor a timeout here, so these two values are the defaults of
        // a settle.
        QCOMPARE(settle.duration, 10s);
        QCOMPARE(settle.timeout, 10min);
        QVERIFY(sequence.steps[4].above);
        QCOMPARE(sequence.steps[4].timeout, 1h);
        QCOMPARE(sequence.laser_on_steps().size(), 1);
        QCOMPARE(sequence.laser_on_steps()[0].line, 8);
        QCOMPARE(sequence.steps[6].log_text, QStringLiteral("Dewar refilled"));
        QCOMPARE(sequence.on_abort.size(), 1);
        QCOMPARE(sequence.on_abort[0].command, QStringLiteral("te=25"));
        // The ramp starts where te=28 left it: 2 °C at 0.5 °C a minute.
        const SequenceEstimate estimate = estimate_sequence(sequence, {});
        QCOMPARE(estimate.steps[2].duration, 4min);
        // The settle counts only its 10 s in tolerance, and the wait until, which has no for, adds
        // nothing. Both can take longer, so the total is a lower bound.
        QCOMPARE(estimate.total.duration, 2min + 4min + 10s);
        QVERIFY(estimate.total.at_least);
        QCOMPARE(estimate_text(estimate.total), QStringLiteral("at least 6 min 10 s"));
    }

    // The example in docs/ is a sequence that parses, and switches the laser on once.
    void daily_procedure_parses()
    {
        // The path is built from the source directory fixed at compile time, so the test finds the
        // file from any working directory.
        QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../docs/daily-procedure.seq"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const SequenceParse parse =
            parse_sequence(QString::fromUtf8(file.readAll()), "daily-procedure.seq");
        QCOMPARE(parse.errors, QStringList());
        QCOMPARE(parse.sequence->laser_on_steps().size(), 1);
        QCOMPARE(parse.sequence->on_abort.size(), 1);
    }

    // at_s holds the clock seconds at which each set value is due. Without a step the ramp moves
    // by 0.1, and 0.1 °C at 0.5 °C a minute takes 12 s.
    void ramps_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QList<int>>("at_s");
        QTest::newRow("up by 0.1")
            << "ramp te to 25.5 at 0.5 per min"
            << QStringList{"te=25.1", "te=25.2", "te=25.3", "te=25.4", "te=25.5"}
            << QList<int>{12, 24, 36, 48, 60};
        // A step of 0.2 takes 24 s. From 25.4 only 0.1 is left, so the last step is shortened to
        // end on the target, 12 s later at 60 s.
        QTest::newRow("step 0.2, the last exact")
            << "ramp te to 25.5 at 0.5 per min step 0.2"
            << QStringList{"te=25.2", "te=25.4", "te=25.5"} << QList<int>{24, 48, 60};
        QTest::newRow("down") << "ramp te to 24.7 at 6 per min"
                              << QStringList{"te=24.9", "te=24.8", "te=24.7"}
                              << QList<int>{1, 2, 3};
    }
    // A ramp reads its setting back, then sends set values a step apart at its rate, each
    // read back, the last one its target.
    void ramps()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, sets);
        QFETCH(QList<int>, at_s);
        Rig rig(step);
        QVERIFY(rig.engine.start(false).isEmpty());
        rig.line.serve();
        QCOMPARE(rig.line.take_written(), QStringList{"te?"});
        QStringList sent;
        QList<int> times;
        // The longest row needs 60 s; the bound of 70 makes a ramp that never ends fail the
        // comparisons below instead of hanging. Each pass moves the clock one second, so s is the
        // time since the start.
        for (int s = 1; s <= 70 && rig.engine.status() == SequenceStatus::Running; ++s) {
            rig.run_for(1s);
            for (const QString& command : rig.line.take_written()) {
                if (command.startsWith("te=")) {
                    sent.append(command);
                    times.append(s);
                } else {
                    QCOMPARE(command, QStringLiteral("te?"));
                }
            }
        }
        QCOMPARE(sent, sets);
        QCOMPARE(times, at_s);
        QCOMPARE(rig.engine.outcome(), message::sequence_finished);
    }

    // Never a ramp from a guess: no read-back, no set value.
    void ramp_without_read_back()
    {
        Rig rig("cw=1\nramp te to 30 at 1 per min\non abort: cw=0");
        rig.line.unreadable.insert("te?");
        rig.engine.start(false);
        rig.run_for(5s);
        QCOMPARE(rig.line.take_written(),
                 (QStringList{"cw=1", "cw?", "te?", "ld=0", "ld?", "cw=0", "cw?"}));
        QCOMPARE(rig.engine.outcome(),
                 message::sequence_aborted_confirmed(
                     2, message::sequence_step_failed("ramp te to 30 at 1 per min",
                                                      message::sequence_no_read_back)));
    }

    // Only an unbroken time in tolerance counts: a passing overshoot starts it again.
    void settle_overshoot()
    {
        Rig rig("settle ldtemp? to te? within 0.1 for 5 s timeout 1 min");
        rig.engine.start(false);
        // te? reads 25.0, so 24.95 and 25.05 are in tolerance at s = 1 and 2, and 25.3 at s = 3
        // breaks the run. If the time were not started again, the settle would end at s = 6
        // instead of 9.
        const QStringList ldtemp{"24.5",  "24.95", "25.05", "25.3",  "25.05", "25.0",
                                 "24.98", "25.02", "25.0",  "25.01", "25.0"};
        QList<int> finished_at;
        for (int s = 0; s < ldtemp.size(); ++s) {
            rig.line.values.insert("ldtemp", ldtemp[s]);
            rig.run_for(1s);
            if (rig.engine.status() == SequenceStatus::Finished)
                finished_at.append(s);
        }
        // In tolerance from the reading of 25.05 at 4 s: 5 s later.
        QCOMPARE(finished_at.value(0, -1), 9);
    }

    void settle_state()
    {
        Rig rig("settle ldtemp? to 25 within 0.1 for 30 s");
        rig.engine.start(false);
        rig.line.values.insert("ldtemp", "25.23");
        rig.run_for(1s);
        QCOMPARE(rig.engine.state().live,
                 QStringLiteral("settle ldtemp? to 25 within 0.1 for 30 s: Δ 0.23 °C, 0 s of 30 s "
                                "in tolerance"));
        rig.line.values.insert("ldtemp", "25.05");
        // The first reading in tolerance comes one second into this run and the last four seconds
        // after it, hence 4 s of 30 s and at least 26 s remaining.
        rig.run_for(5s);
        QCOMPARE(rig.engine.state().live,
                 QStringLiteral("settle ldtemp? to 25 within 0.1 for 30 s: Δ 0.05 °C, 4 s of 30 s "
                                "in tolerance"));
        QVERIFY(rig.engine.state().remaining.at_least);
        QCOMPARE(rig.engine.state().remaining.duration, 26s);
    }

    void wait_until()
    {
        Rig rig("wait until lht? below 27 for 3 s timeout 1 min\nlog cold");
        QSignalSpy logged(&rig.engine, &SequenceEngine::logged);
        rig.engine.start(false);
        int finished_at = -1;
        for (int s = 0; s < 20 && finished_at < 0; ++s) {
            // Set before run_for() serves the query that start() queued, so the line's initial
            // 25.0, already below 27, is never read. The first values lie above the warning limit
            // of 28 but below the alarm. At s = 4 the value is exactly 27, which does not count as
            // below.
            rig.line.values.insert("lht", QString::number(29 - s * 0.5));
            rig.run_for(1s);
            if (rig.engine.status() == SequenceStatus::Finished)
                finished_at = s;
        }
        // 26.5, set at 5 s, read at 6 s, and held to the reading at 9 s.
        QCOMPARE(finished_at, 8);
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged[0][0].toString(), QStringLiteral("cold"));
    }

    void aborts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("abort_after_s"); // -1: the sequence aborts on its own
        QTest::addColumn<AbortCause>("cause");
        QTest::addColumn<QString>("reason");
        const QString wait = "te=26\nwait 1 min\non abort: te=25";
        QTest::newRow("Abort") << wait << 5 << AbortCause::Operator
                               << message::sequence_aborted_by_operator;
        QTest::newRow("port lost")
            << wait << 5 << AbortCause::PortLost << message::sequence_port_lost;
        QTest::newRow("stop signal")
            << wait << 5 << AbortCause::StopSignal << message::sequence_stop_signal;
        QTest::newRow("window closed")
            << wait << 5 << AbortCause::WindowClosed << message::sequence_window_closed;
        QTest::newRow("timeout") << "te=26\nwait until lht? below 20 timeout 10 s\non abort: te=25"
                                 << -1 << AbortCause::Timeout
                                 << message::sequence_timed_out("wait until");
        // aborts() raises lht to 30.5 for this row once the sequence has started; raised earlier,
        // it could have refused the start.
        QTest::newRow("alarm") << "te=26\nwait until lht? below 20 timeout 1 min\non abort: te=25"
                               << -1 << AbortCause::Alarm
                               << message::sequence_alarm("lht? above 30.0 °C high alarm");
    }
    // However a sequence ends early, the next exchange is ld=0, ahead of what waits, then ld?
    // until it reads 0, then the file's on abort settings.
    void aborts()
    {
        QFETCH(QString, file);
        QFETCH(int, abort_after_s);
        QFETCH(AbortCause, cause);
        QFETCH(QString, reason);
        Rig rig(file);
        // The laser starts as on, so a final reading of 0 has to come from the abort.
        rig.line.values.insert("ld", "1");
        QSignalSpy ended(&rig.engine, &SequenceEngine::ended);
        QVERIFY(rig.engine.start(false).isEmpty());
        rig.line.serve();
        QStringList started = rig.line.take_written();
        // The rows that wait on lht? may have queried it by now, and how often is not the point
        // here. Queries of lht? are dropped again before the final comparison.
        started.removeAll("lht?");
        QCOMPARE(started, (QStringList{"te=26", "te?"}));
        if (cause == AbortCause::Alarm)
            rig.line.values.insert("lht", "30.5");
        // In the rows with -1, s never matches and the clock moves on until the sequence aborts
        // itself. The 30 passes leave room for the 10 s timeout.
        for (int s = 0; s < 30 && ended.isEmpty(); ++s) {
            if (s == abort_after_s) {
                // A poll waits in the queue: the laser goes off before it.
                rig.line.exchange("lht?", false, [](const ExchangeOutcome&) {});
                rig.engine.abort(cause);
            } else {
                rig.clock.advance(1s);
            }
            // Looks at the queue before it is served, when ld=0 must stand first. An abort that
            // begins and ends inside serve() is not seen here; for that, the list of written
            // commands below shows the order.
            if (rig.engine.status() == SequenceStatus::Aborting) {
                // Puts the laser back on just before serving, so that the 0 checked at the end can
                // only come from the engine's own ld=0.
                rig.line.values.insert("ld", "1");
                const QString first = rig.line.waiting.value(0).command;
                QCOMPARE(first, QStringLiteral("ld=0"));
            }
            rig.line.serve();
        }
        QStringList written = rig.line.take_written();
        written.removeAll("lht?");
        QCOMPARE(written, (QStringList{"ld=0", "ld?", "te=25", "te?"}));
        QCOMPARE(rig.engine.outcome(), message::sequence_aborted_confirmed(2, reason));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(rig.line.values.value("ld"), QStringLiteral("0"));
        // Neither call may revive an ended sequence or make it switch the laser off a second time.
        rig.engine.resume();
        rig.engine.abort(AbortCause::Operator);
        rig.run_for(5s);
        QVERIFY(rig.line.take_written().isEmpty()); // an ended sequence sends nothing more
    }

    // A step that fails aborts, and an exchange the engine had under way is cancelled.
    void step_fails_and_exchange_cancelled()
    {
        Rig rig("te=26\nwait 1 min");
        // te=26 is answered done and only its read-back, 99, differs. Everything happens in one
        // serve(), so the abort needs no movement of the clock.
        rig.line.reads_other.insert("te");
        rig.engine.start(false);
        rig.line.serve();
        QCOMPARE(rig.line.take_written(), (QStringList{"te=26", "te?", "ld=0", "ld?"}));
        QCOMPARE(rig.engine.outcome(),
                 message::sequence_aborted_confirmed(
                     1, message::sequence_step_failed(
                            "te=26", one_line(message::read_back_differs("te", "26", "99 °C")))));

        Rig busy("wait until lht? below 20 timeout 1 min");
        busy.engine.start(false);
        // Nothing has been served yet, so the engine's query is still under way when the abort
        // comes. It is then missing from the written commands because the line skips cancelled
        // ones.
        QCOMPARE(busy.line.waiting.size(), 1); // its own lht? query
        const SequenceLine::Id own = busy.line.waiting[0].id;
        busy.engine.abort(AbortCause::Operator);
        QCOMPARE(busy.line.cancelled, QList<SequenceLine::Id>{own});
        busy.line.serve();
        QCOMPARE(busy.line.take_written(), (QStringList{"ld=0", "ld?"}));
        QCOMPARE(busy.engine.status(), SequenceStatus::Aborted);
    }

    void laser_not_confirmed_off_data()
    {
        QTest::addColumn<bool>("stubborn");
        QTest::addColumn<int>("back_after_s"); // the port; -1 never
        QTest::addColumn<QString>("outcome");
        // A back_after_s of 0 means the port was never away, so here only the laser's reading
        // keeps the abort from being confirmed.
        QTest::newRow("ld? stays 1")
            << true << 0
            << message::sequence_aborted_unconfirmed(1, message::sequence_laser_reads("1"));
        QTest::newRow("port gone")
            << false << -1
            << message::sequence_aborted_unconfirmed(
                   1, message::sequence_laser_unanswered("the port is gone"));
        // The engine has to keep trying while the port is away: once ld? reads 0 after the return,
        // the abort is confirmed and gives the lost port as its reason.
        QTest::newRow("port back after 10 s")
            << false << 10 << message::sequence_aborted_confirmed(1, message::sequence_port_lost);
    }
    void laser_not_confirmed_off()
    {
        QFETCH(bool, stubborn);
        QFETCH(int, back_after_s);
        QFETCH(QString, outcome);
        Rig rig("wait 1 min");
        rig.line.stubborn_laser = stubborn;
        rig.line.gone = back_after_s != 0;
        rig.engine.start(false);
        rig.engine.abort(AbortCause::PortLost);
        // The bound of 40 s must outlast the engine's attempts, since the outcome is compared
        // after the loop and a sequence still aborting would fail there.
        for (int s = 0; s < 40 && rig.engine.status() == SequenceStatus::Aborting; ++s) {
            rig.line.gone = back_after_s < 0 || s < back_after_s;
            rig.run_for(1s);
        }
        QCOMPARE(rig.engine.outcome(), outcome);
        const QStringList written = rig.line.take_written();
        // Each ld=0 is paired with an ld?, also while the port is gone. With the size check below,
        // this shows that the retries send only these two; the file has no on abort settings.
        QCOMPARE(written.count("ld=0"), written.count("ld?"));
        QVERIFY(written.count("ld=0") >= 1);
        QCOMPARE(written.count("ld=0") * 2, written.size()); // nothing else
    }

    // A pause sends nothing; a resumed ramp reads its setting back and goes on from there.
    void pause_and_resume_ramp()
    {
        Rig rig("ramp te to 25.5 at 6 per min");
        rig.engine.start(false);
        rig.run_for(2s);
        QCOMPARE(rig.line.take_written(), (QStringList{"te?", "te=25.1", "te?", "te=25.2", "te?"}));
        rig.engine.pause();
        // At 0.1 °C a second the ramp had 3 s left, so a pause that did not hold would show in the
        // written commands.
        rig.run_for(60s);
        QVERIFY(rig.line.take_written().isEmpty());
        QCOMPARE(rig.engine.status(), SequenceStatus::Paused);
        rig.line.values.insert("te", "25.3"); // changed meanwhile, on the controller's panel
        rig.engine.resume();
        rig.run_for(3s);
        // The new read-back gives 25.3, so the next value is 25.4. Going on from the 25.2 last
        // sent would have repeated 25.3 and needed one step more.
        QCOMPARE(rig.line.take_written(), (QStringList{"te?", "te=25.4", "te?", "te=25.5", "te?"}));
        QCOMPARE(rig.engine.status(), SequenceStatus::Finished);
    }

    void pause_and_resume_wait()
    {
        Rig rig("wait 10 s");
        rig.engine.start(false);
        rig.run_for(4s);
        rig.engine.pause();
        rig.run_for(100s);
        // The wait had used 4 of its 10 s, and the 100 s of the pause take nothing from the 6 s
        // left.
        QCOMPARE(rig.engine.state().remaining.duration, 6s);
        rig.engine.resume();
        rig.run_for(5s);
        QCOMPARE(rig.engine.status(), SequenceStatus::Running);
        rig.run_for(1s);
        QCOMPARE(rig.engine.status(), SequenceStatus::Finished);
        QVERIFY(rig.line.take_written().isEmpty());
        // Elapsed time does include the pause: 4 s before it, 100 s paused and 6 s after.
        QCOMPARE(rig.engine.state().elapsed, 110s);
    }

    // A laser-on step runs only when the start permits it.
    void laser_on_permission()
    {
        const QString file = "te=26\nld=1\nwait 1 s";
        Rig refused(file);
        // The refusal names the line and step that need permission. It covers the whole sequence:
        // te=26, which comes before the laser step, is not sent either.
        QCOMPARE(refused.engine.start(false),
                 message::sequence_laser_not_permitted("line 2: ld=1"));
        refused.run_for(5s);
        QVERIFY(refused.line.take_written().isEmpty());
        QCOMPARE(refused.engine.status(), SequenceStatus::Ready);

        Rig permitted(file);
        QCOMPARE(permitted.engine.start(true), QString());
        permitted.run_for(2s);
        QCOMPARE(permitted.line.take_written(), (QStringList{"te=26", "te?", "ld=1", "ld?"}));
        QCOMPARE(permitted.engine.status(), SequenceStatus::Finished);
        // An engine runs its sequence once; a second start is refused even with the laser
        // permitted.
        QCOMPARE(permitted.engine.start(true), message::sequence_already_run);
    }

    // An alarm already active refuses the start; a warning neither refuses nor aborts.
    void alarm_at_start()
    {
        Rig alarmed("te=26");
        // The reading arrives before the start and without a query of the engine's own, so the
        // engine has to remember the alarm until start() is called.
        alarmed.engine.take_reading("lht?", alarmed.reading("lht", "31.0"), 0ms);
        QCOMPARE(alarmed.engine.start(false),
                 message::sequence_alarm_active("lht? above 30.0 °C high alarm"));
        alarmed.line.serve();
        QVERIFY(alarmed.line.take_written().isEmpty());

        Rig warned("te=26\nwait 2 s");
        // 29.0 and 29.5 lie between the warning at 28 and the alarm at 30. One is given before the
        // start and one while running, to cover both the refusal and the abort.
        warned.engine.take_reading("lht?", warned.reading("lht", "29.0"), 0ms);
        QCOMPARE(warned.engine.start(false), QString());
        warned.engine.take_reading("lht?", warned.reading("lht", "29.5"), 0ms);
        warned.run_for(3s);
        QCOMPARE(warned.engine.status(), SequenceStatus::Finished);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSequence)
#include "test_sequence.moc"
