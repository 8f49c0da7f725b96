// The Monitor's session without a window, over the fake facility, its rounds timed by a clock
// the test moves: readings become series and units, a port that is lost or busy leaves no query
// current and marks a gap, Stop and Start leave one, the log gets a row per reading, and the
// port polled is the one selected. The laser lamp's state from ld?'s readings, the state?
// text beneath it, and the readouts' names. Limits raise and clear latching alarms on the
// hand-moved clock, a failed poll is invalid and no alarm, pairs settle, the controller that came
// back changed is a warning, and every event is recorded, newest first, and logged.

#include "base/messages.h"
#include "commands/command_list.h"
#include "monitoring/close_question.h"
#include "monitoring/laser_knowledge.h"
#include "monitoring/laser_lamp.h"
#include "monitoring/monitor_session.h"
#include "monitoring/query_names.h"
#include "polling/poll_timing.h"
#include "serial_link/port_selection.h"
#include "support/fake_serial.h"
#include "support/file_size_limit.h"
#include "support/manual_poll_clock.h"
#include "support/session_fixture.h"
#include "support/trace_capture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// The reading a reply gives, as the poll reads it.
Reading reply(const QString& text, ReadingStatus status = ReadingStatus::Ok)
{
    if (status == ReadingStatus::Ok)
        return parse_query_reading(laser_query, text);
    Reading failed;
    failed.status = status;
    failed.text = text;
    return failed;
}

} // namespace

class TestMonitorSession : public QObject {
    Q_OBJECT

private slots:
    // The settings go to a place of the tests' own, never the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each query's values become its series, with its unit from the first; the plotted queries
    // are the watched ones that have a value, in the order they are watched.
    void readings_become_series_and_units()
    {
        SessionFixture fixture;
        QSignalSpy plotted(fixture.session.get(), &MonitorSession::plotted_changed);
        fixture.session->start();
        QVERIFY(fixture.session->polling());
        QVERIFY(fixture.round_ended());
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());

        QCOMPARE(fixture.points("te?"), (QStringList{"25", "25"}));
        QCOMPARE(fixture.points("ld?"), (QStringList{"1", "1"}));
        QCOMPARE(fixture.session->unit("te?"), QStringLiteral("\u00b0C"));
        QCOMPARE(fixture.session->unit("ld?"), QString());
        QVERIFY(!fixture.session->unit("version?"));
        QCOMPARE(plotted.size(), 3); // once a query
        QStringList plotted_queries;
        for (const auto& one : fixture.session->plotted())
            plotted_queries.append(one.query + " " + one.unit);
        QCOMPARE(plotted_queries, (QStringList{"te? \u00b0C", "ld? ", "lht? \u00b0C"}));
        QCOMPARE(fixture.latest["lht?"].value, 31.5);
        const TrendStatistics te =
            fixture.session->statistics("te?", 0, fixture.session->now_ms() + 1);
        QCOMPARE(te.count, qsizetype(2));
        QCOMPARE(te.mean, 25.0);
    }

    // A port lost or held by another program ends the round: every watched query shows it, and
    // the query polled gets a gap. A lost port is told once, marks a gap in every series, and
    // is told again when it answers; a busy one is no lost port.
    void port_failure_leaves_no_query_current_data()
    {
        QTest::addColumn<bool>("lost"); // else busy
        QTest::addColumn<ReadingStatus>("status");
        QTest::addColumn<QStringList>("te_points"); // after a good round and the failed one
        QTest::addColumn<QStringList>("ld_points"); // and a good one again
        QTest::newRow("lost") << true << ReadingStatus::PortError << QStringList{"25", "gap", "gap"}
                              << QStringList{"1", "gap", "1"};
        QTest::newRow("busy") << false << ReadingStatus::Busy << QStringList{"25", "gap"}
                              << QStringList{"1", "1"};
    }
    void port_failure_leaves_no_query_current()
    {
        QFETCH(bool, lost);
        QFETCH(ReadingStatus, status);
        QFETCH(QStringList, te_points);
        QFETCH(QStringList, ld_points);
        SessionFixture fixture;
        fixture.session->start();
        QVERIFY(fixture.round_ended());

        (lost ? fixture.gone : fixture.busy) = true;
        QVERIFY(fixture.next_round());
        // A busy port is tried again until the round's time is up.
        while (!lost && fixture.latest["te?"].status != status) {
            QVERIFY(fixture.round_ended());
            fixture.clock->advance(poll_busy_retry);
        }
        QVERIFY(fixture.round_ended());
        for (const QString query : {"te?", "ld?", "lht?"})
            QCOMPARE(fixture.latest[query].status, status);
        QCOMPARE(fixture.points("te?"), te_points);
        QCOMPARE(fixture.poll_status,
                 lost ? message::polls_lost_port(fixture.latest["te?"].text, seconds_text(1000ms))
                      : QString());

        fixture.gone = false;
        fixture.busy = false;
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(fixture.latest["ld?"].status, ReadingStatus::Ok);
        QCOMPARE(fixture.points("ld?"), ld_points);
        QCOMPARE(fixture.poll_status, lost ? message::polls_port_back : QString());
    }

    // The time between Stop and the next Start is no data; Start without a watched query is
    // told, and starts nothing.
    void stop_and_start_leave_a_gap()
    {
        SessionFixture fixture;
        QSignalSpy polling(fixture.session.get(), &MonitorSession::polling_changed);
        for (int round = 0; round < 2; ++round) {
            fixture.session->start();
            QVERIFY(fixture.round_ended());
            fixture.session->stop();
        }
        QCOMPARE(fixture.points("te?"), (QStringList{"25", "gap", "25", "gap"}));
        QCOMPARE(polling.size(), 4);
        QVERIFY(!fixture.session->polling());

        PollSettings nothing;
        nothing.queries.clear();
        fixture.session->set_settings(nothing);
        fixture.session->start();
        QCOMPARE(fixture.poll_status, message::nothing_to_watch);
        QVERIFY(!fixture.session->polling());
    }

    // Each reading is a row of the log, after the event of the start, and so is the poll that
    // Stop ended while it waited for its reply; a log that can take no more stops, and polling
    // goes on.
    void log_gets_a_row_per_reading()
    {
        QTemporaryDir dir;
        SessionFixture fixture;
        const QString path = dir.filePath("readings.csv");
        fixture.session->start_log(path);
        QVERIFY(fixture.session->logging());
        QCOMPARE(fixture.log_status, message::logging_to(QDir::toNativeSeparators(path)));
        fixture.session->start();
        QVERIFY(fixture.round_ended());
        // The rows are written on the log's own thread.
        QFile log(path);
        const auto rows_written = [&] {
            log.close();
            return log.open(QIODevice::ReadOnly) ? log.readAll().trimmed().split('\n')
                                                 : QList<QByteArray>();
        };
        QTRY_COMPARE(rows_written().size(), 5);
        const QList<QByteArray> rows = rows_written();
        QVERIFY(rows[1].contains(",,,,event,\"polling started, every 1 s\""));
        QVERIFY(rows[2].contains(",te?,25,\u00b0C,ok,"));
        QVERIFY(rows[4].contains(",lht?,31.5,\u00b0C,ok,"));

        fixture.facility.hold(fixture.facility.clock.now + 3ms);
        QVERIFY(fixture.next_round());
        QVERIFY(QTest::qWaitFor([&] { return fixture.facility.held(); }, 10000));
        fixture.session->stop();
        QTRY_COMPARE(rows_written().size(), 7);
        QVERIFY2(
            rows_written()[5].trimmed().endsWith(",te?,,,cut," + message::poll_stopped.toUtf8()),
            rows_written()[5].constData());
        QVERIFY(rows_written()[6].trimmed().endsWith(",,,,event,polling stopped"));
        fixture.facility.hold_at.reset();
        fixture.session->start();
        QVERIFY(fixture.round_ended());

        const FileSizeLimit full(rlim_t(log.size()) + 10);
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QTRY_VERIFY(!fixture.session->logging());
        QVERIFY2(fixture.log_status.startsWith("Logging stopped: "),
                 qPrintable(fixture.log_status));
        QVERIFY(fixture.session->polling());
        QCOMPARE(fixture.latest["lht?"].status, ReadingStatus::Ok);

        fixture.session->start_log(path);
        fixture.session->stop_log();
        QVERIFY(fixture.log_status.isEmpty());
    }

    // Each poll goes to the port selected at its time.
    void polls_the_selected_port()
    {
        SessionFixture fixture;
        fixture.facility.ports.append("/dev/fake1");
        fixture.session->start();
        QVERIFY(fixture.round_ended());
        fixture.port.set_port("/dev/fake1");
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QStringList polled; // the port of each poll, a round's polls on one opening
        for (const auto& record : fixture.facility.opened) {
            for (qsizetype i = 0; i < record->writes.size(); ++i)
                polled.append(record->name);
        }
        QCOMPARE(polled, (QStringList{"/dev/fake0", "/dev/fake0", "/dev/fake0", "/dev/fake1",
                                      "/dev/fake1", "/dev/fake1"}));
        QCOMPARE(fixture.facility.opened.size(), size_t(2));
    }
    // On and off only from a fresh ld 1 or ld 0; anything else is unknown, with its reason.
    void lamp_follows_ld_data()
    {
        QTest::addColumn<bool>("polled");
        QTest::addColumn<std::optional<Reading>>("latest");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("description");
        const auto some = [](Reading reading) { return std::optional(reading); };
        QTest::newRow("on") << true << some(reply("ld\t1")) << false << "on";
        QTest::newRow("off") << true << some(reply("ld\t0")) << false << "off";
        QTest::newRow("not polled")
            << false << some(reply("ld\t1")) << false << "unknown: not polled";
        QTest::newRow("not yet") << true << std::optional<Reading>() << false
                                 << "unknown: no reading yet";
        QTest::newRow("no reply") << true << some(reply({}, ReadingStatus::NoReply)) << false
                                  << "unknown: no reply";
        QTest::newRow("port lost") << true << some(reply("gone", ReadingStatus::PortError)) << false
                                   << "unknown: port not available";
        QTest::newRow("busy") << true << some(reply("held", ReadingStatus::Busy)) << false
                              << "unknown: port busy: used by another program";
        QTest::newRow("refused") << true
                                 << some(reply("invalid command!", ReadingStatus::DeviceError))
                                 << false << "unknown: invalid command!";
        QTest::newRow("old") << true << some(reply("ld\t1")) << true
                             << "unknown: no current reading";
        QTest::newRow("other value")
            << true << some(reply("ld\t2")) << false << "unknown: unexpected reply: ld\t2";
        QTest::newRow("with a unit") << true << some(reply("ld\t1\u00b0C")) << false
                                     << "unknown: unexpected reply: ld\t1\u00b0C";
        QTest::newRow("text") << true << some(reply("ld\ton")) << false
                              << "unknown: unexpected reply: ld\ton";
    }
    void lamp_follows_ld()
    {
        QFETCH(bool, polled);
        QFETCH(std::optional<Reading>, latest);
        QFETCH(bool, stale);
        QFETCH(QString, description);
        QCOMPARE(laser_lamp(polled, latest, stale).description(),
                 QString(description).replace(u'\t', u' '));
    }

    // The state? reply's two lines read as one; a failure as itself.
    void state_line_of_the_reply()
    {
        QCOMPARE(state_line(parse_reading("state\tstandby\nmode\tpulsed")),
                 "state: standby   mode: pulsed");
        QCOMPARE(state_line(reply({}, ReadingStatus::NoReply)), "no reply");
    }

    // The laser as far as the console knows: the latest of the ld= commands the controller took,
    // of the ld? replies the operator and the Monitor's polls read on or off; nothing else
    // changes it.
    void laser_known_from_commands_and_readings_data()
    {
        // Each word "command → reply's first line" sent from the main window, or "poll → reply".
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<LaserState>("known");
        QTest::newRow("no word yet") << QStringList{} << LaserState::Unknown;
        QTest::newRow("ld=1 taken") << QStringList{"ld=1 → done"} << LaserState::On;
        QTest::newRow("any other number") << QStringList{"ld=2 → done"} << LaserState::On;
        QTest::newRow("then ld=0") << QStringList{"ld=1 → done", "ld=0 → done"} << LaserState::Off;
        QTest::newRow("then ld=, as ld=0")
            << QStringList{"ld=1 → done", "ld= → done"} << LaserState::Off;
        QTest::newRow("refused") << QStringList{"ld=1 → data format error!"} << LaserState::Unknown;
        QTest::newRow("a refused ld=0 leaves it on")
            << QStringList{"ld=1 → done", "ld=0 → invalid command!"} << LaserState::On;
        QTest::newRow("a failed ld=0 leaves it on")
            << QStringList{"ld=1 → done", "ld=0 → " + message::error_2} << LaserState::On;
        QTest::newRow("no number") << QStringList{"ld=x → done"} << LaserState::Unknown;
        QTest::newRow("another setting") << QStringList{"f=1 → done"} << LaserState::Unknown;
        QTest::newRow("ld? sent, read on") << QStringList{"ld? → ld\t1"} << LaserState::On;
        QTest::newRow("ld? sent, read off")
            << QStringList{"ld=1 → done", "ld? → ld\t0"} << LaserState::Off;
        QTest::newRow("ld? sent, refused")
            << QStringList{"ld=1 → done", "ld? → invalid command!"} << LaserState::On;
        QTest::newRow("polled on") << QStringList{"poll → ld\t1"} << LaserState::On;
        QTest::newRow("polled off after ld=1")
            << QStringList{"ld=1 → done", "poll → ld\t0"} << LaserState::Off;
        QTest::newRow("ld=0 after polled on")
            << QStringList{"poll → ld\t1", "ld=0 → done"} << LaserState::Off;
        QTest::newRow("a failed poll leaves it on")
            << QStringList{"ld=1 → done", "poll → no reply"} << LaserState::On;
        QTest::newRow("an unclear poll leaves it off")
            << QStringList{"ld=0 → done", "poll → ld\t2"} << LaserState::Off;
    }
    void laser_known_from_commands_and_readings()
    {
        QFETCH(QStringList, words);
        QFETCH(LaserState, known);
        LaserKnowledge laser;
        for (const QString& word : std::as_const(words)) {
            const QString sent = word.section(QStringLiteral(" → "), 0, 0);
            const QString answer = word.section(QStringLiteral(" → "), 1);
            if (sent == "poll")
                laser.take_reading(answer == "no reply" ? reply({}, ReadingStatus::NoReply)
                                                        : reply(answer));
            else
                laser.take_command(sent, answer);
        }
        QCOMPARE(laser.state(), known);
    }

    // The question names what a close stops, in one sentence; unacknowledged alarms are told
    // after it, and alone ask nothing.
    void close_question_names_what_stops_data()
    {
        QTest::addColumn<bool>("polling");
        QTest::addColumn<QString>("log_path");
        QTest::addColumn<bool>("laser_on");
        QTest::addColumn<int>("alarms");
        QTest::addColumn<QString>("question");
        const QString log = QStringLiteral("/data/night.csv");
        QTest::newRow("nothing") << false << QString() << false << 0 << QString();
        QTest::newRow("alarms alone") << false << QString() << false << 2 << QString();
        QTest::newRow("polling") << true << QString() << false << 0 << "Polling will stop.";
        QTest::newRow("polling and a log")
            << true << log << false << 0 << "Polling and the log to /data/night.csv will stop.";
        QTest::newRow("a log alone")
            << false << log << false << 0 << "The log to /data/night.csv will stop.";
        QTest::newRow("the laser alone") << false << QString() << true << 0 << "The laser is ON.";
        QTest::newRow("polling and the laser")
            << true << QString() << true << 0 << "Polling will stop; the laser is ON.";
        QTest::newRow("polling, a log and the laser")
            << true << log << true << 0
            << "Polling and the log to /data/night.csv will stop; the laser is ON.";
        QTest::newRow("the laser and an alarm")
            << false << QString() << true << 1 << "The laser is ON. 1 alarm is not acknowledged.";
        QTest::newRow("everything")
            << true << log << true << 2
            << "Polling and the log to /data/night.csv will stop; the laser is ON. 2 alarms are "
               "not acknowledged.";
    }
    void close_question_names_what_stops()
    {
        QFETCH(bool, polling);
        QFETCH(QString, log_path);
        QFETCH(bool, laser_on);
        QFETCH(int, alarms);
        QFETCH(QString, question);
        QCOMPARE(close_question({polling, log_path, laser_on, alarms}), question);
    }

    // What a close would end, from the session and the laser: the polls, the log with its path
    // as the operator knows it, and the alarms not yet acknowledged.
    void work_under_way_from_the_session()
    {
        QTemporaryDir dir;
        SessionFixture fixture;
        LaserKnowledge laser;
        QCOMPARE(work_under_way(nullptr, laser), WorkUnderWay());
        laser.take_command("ld=1", "done");
        QCOMPARE(work_under_way(nullptr, laser), (WorkUnderWay{false, {}, true, 0}));

        Limits hot;
        hot.high_alarm = 30;
        fixture.session->set_limits("lht?", hot);
        const QString path = dir.filePath("readings.csv");
        fixture.session->start_log(path);
        fixture.session->start();
        QVERIFY(fixture.round_ended());
        QCOMPARE(work_under_way(fixture.session.get(), laser),
                 (WorkUnderWay{true, QDir::toNativeSeparators(path), true, 1}));

        fixture.session->stop();
        fixture.session->stop_log();
        fixture.session->acknowledge_all();
        laser.take_command("ld=0", "done");
        QCOMPARE(work_under_way(fixture.session.get(), laser), WorkUnderWay());
    }

    // Every query of the catalogue has a plain name; a name given is kept in the settings and
    // forgotten when it is emptied.
    void readout_names()
    {
        QCOMPARE(default_query_name("te?"), "Set temperature");
        QCOMPARE(default_query_name("ldtemp?"), "Diode temperature");
        for (const QString& query : command_catalogue().queries)
            QVERIFY2(default_query_name(query) != query, qPrintable(query));
        QVERIFY(is_state_query("ld?") && is_state_query("cw?") && !is_state_query("te?"));

        QueryNames names;
        names.rename("lht?", "Head");
        QCOMPARE(QueryNames().name("lht?"), "Head");
        names.rename("lht?", " ");
        QCOMPARE(QueryNames().name("lht?"), "Head temperature");
    }

    // A name is cut to the longest a readout carries, whether given or edited into the
    // settings by hand, and never within a character of two code units.
    void readout_names_bounded_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("in_settings"); // else renamed
        QTest::addColumn<QString>("carried");
        const QString longest(readout_name_length_max, u'x');
        QTest::newRow("a million characters") << QString(1000000, u'x') << false << longest;
        QTest::newRow("a million characters in the settings")
            << QString(1000000, u'x') << true << longest;
        QTest::newRow("the longest, whole") << longest << false << longest;
        QTest::newRow("a character of two code units at the cut")
            << longest.chopped(1) + "\U0001F321" << true << longest.chopped(1);
        QTest::newRow("spaces at the cut")
            << longest.chopped(2) + "   y" << false << longest.chopped(2);
    }
    void readout_names_bounded()
    {
        QFETCH(QString, given);
        QFETCH(bool, in_settings);
        QFETCH(QString, carried);
        if (in_settings)
            QSettings().setValue("monitor/readout_names/lht?", given);
        else
            QueryNames().rename("lht?", given);
        QCOMPARE(QueryNames().name("lht?"), carried);
        QueryNames().rename("lht?", {});
    }

    // A limit passed raises an alarm that beeps until silenced and stays until acknowledged and
    // cleared, in either order; each step is an event.
    void limits_raise_latching_alarms_data()
    {
        QTest::addColumn<bool>("acknowledge_first");
        QTest::newRow("acknowledged, then cleared") << true;
        QTest::newRow("cleared, then acknowledged") << false;
    }
    void limits_raise_latching_alarms()
    {
        QFETCH(bool, acknowledge_first);
        SessionFixture fixture;
        MonitorSession& session = *fixture.session;
        Limits hot;
        hot.high_warning = 28;
        hot.high_alarm = 30;
        session.set_limits("lht?", hot);
        QCOMPARE(session.limits("lht?"), hot);
        QSignalSpy raised(&session, &MonitorSession::alarm_raised);
        QSignalSpy sounding(&session, &MonitorSession::sounding_changed);
        QSignalSpy severity(&session, &MonitorSession::severity_changed);
        session.start();
        QVERIFY(fixture.round_ended());
        QCOMPARE(raised.size(), 1);
        QCOMPARE(raised[0][0].value<AlarmRecord>().source, "lht?");
        QCOMPARE(
            fixture.alarm_rows(),
            QStringList{"lht? alarm active, unacknowledged: 31.5 °C, above 30.0 °C high alarm"});
        QCOMPARE(session.severity("lht?"), Severity::Alarm);
        QCOMPARE(session.severity("te?"), Severity::Normal);
        QCOMPARE(session.severity_description("lht?"), "alarm: above 30.0 °C high alarm; 31.5 °C");
        QCOMPARE(session.severity_description("te?"), "");
        QCOMPARE(severity.size(), 1);
        QVERIFY(session.sounding());
        session.silence();
        QVERIFY(!session.sounding());
        QCOMPARE(sounding.size(), 2);
        QCOMPARE(session.alarms().front().state, AlarmState::ActiveUnacknowledged);

        const AlarmId id = session.alarms().front().id;
        if (acknowledge_first)
            session.acknowledge(id);
        fixture.answer("lht?", "lht\t29.0\xb0"
                               "C");
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(session.severity("lht?"), Severity::Warning);
        QCOMPARE(fixture.alarm_rows(),
                 QStringList{QStringLiteral("lht? alarm %1: 31.5 °C, above 30.0 °C high alarm")
                                 .arg(acknowledge_first ? "active, acknowledged"
                                                        : "active, unacknowledged")});
        fixture.answer("lht?", "lht\t25.0\xb0"
                               "C");
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(session.severity("lht?"), Severity::Normal);
        if (!acknowledge_first) {
            QCOMPARE(fixture.alarm_rows(),
                     QStringList{
                         "lht? alarm cleared, unacknowledged: 31.5 °C, above 30.0 °C high alarm"});
            session.acknowledge_all();
        }
        QVERIFY(session.alarms().empty());
        QCOMPARE(raised.size(), 1);
        const QStringList acknowledged_and_cleared =
            acknowledge_first ? QStringList{"cleared: lht?", "acknowledged: lht?"}
                              : QStringList{"acknowledged: lht?", "cleared: lht?"};
        const QStringList before = {"alarms silenced",
                                    "alarm raised: lht? above 30.0 °C high alarm; 31.5 °C",
                                    "polling started, every 1 s"};
        QCOMPARE(fixture.event_texts(), acknowledged_and_cleared + before);
    }

    // A limit's delay runs on the poll clock: the alarm comes at the first poll it has held for.
    void limit_delay_on_the_poll_clock()
    {
        SessionFixture fixture;
        Limits hot;
        hot.high_alarm = 30;
        hot.delay = 1500ms;
        fixture.session->set_limits("lht?", hot);
        fixture.session->start();
        QStringList severities;
        for (int round = 0; round < 3; ++round) {
            if (round > 0)
                QVERIFY(fixture.next_round());
            QVERIFY(fixture.round_ended());
            severities.append(severity_name(fixture.session->severity("lht?")));
        }
        QCOMPARE(severities, (QStringList{"normal", "normal", "alarm"}));
    }

    // A poll that fails makes every watched query invalid, which is told apart and raises no
    // alarm, nor clears one.
    void failed_poll_is_invalid_not_an_alarm()
    {
        SessionFixture fixture;
        Limits hot;
        hot.high_alarm = 30;
        fixture.session->set_limits("lht?", hot);
        fixture.session->start();
        QVERIFY(fixture.round_ended());
        QSignalSpy raised(fixture.session.get(), &MonitorSession::alarm_raised);
        fixture.gone = true;
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        for (const QString query : {"te?", "ld?", "lht?"}) {
            QCOMPARE(fixture.session->severity(query), Severity::Invalid);
            QCOMPARE(fixture.session->severity_description(query), "invalid: port not available");
        }
        QCOMPARE(raised.size(), 0);
        QCOMPARE(
            fixture.alarm_rows(),
            QStringList{"lht? alarm active, unacknowledged: 31.5 °C, above 30.0 °C high alarm"});
        QVERIFY(fixture.event_texts().first().startsWith("port lost: "));

        fixture.gone = false;
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(fixture.session->severity("te?"), Severity::Normal);
        QCOMPARE(fixture.session->severity("lht?"), Severity::Alarm);
        QCOMPARE(raised.size(), 0);
        QCOMPARE(fixture.event_texts().first(), "port back");
    }

    // The default pair te? → ldtemp?: out of tolerance after its delay is a warning alarm, within
    // the tolerance for the settle time is settled, and clears it.
    void pair_settles_or_warns()
    {
        SessionFixture fixture;
        MonitorSession& session = *fixture.session;
        fixture.watch({"te?", "ldtemp?"});
        Pair pair;
        pair.settle_time = 2000ms;
        pair.delay = 3000ms;
        session.set_pairs({pair});
        fixture.answer("ldtemp?", "ldtemp\t26.0\xb0"
                                  "C");
        QSignalSpy pairs(&session, &MonitorSession::pairs_changed);
        session.start();
        QStringList states;
        const auto take_round = [&] {
            const PairState state = session.pair_states().front();
            states.append(
                QStringLiteral("%1 %2 %3 %4s")
                    .arg(pair_condition_text(state.condition), severity_name(state.severity))
                    .arg(*state.difference, 0, 'f', 1)
                    .arg(state.since_set_change->count() / 1000));
        };
        for (int round = 0; round < 4; ++round) {
            if (round > 0)
                QVERIFY(fixture.next_round());
            QVERIFY(fixture.round_ended());
            take_round();
        }
        QCOMPARE(fixture.alarm_rows(),
                 QStringList{"te? → ldtemp? warning active, unacknowledged: Δ +1.0 °C, out of "
                             "tolerance ±0.5 °C"});
        fixture.answer("ldtemp?", "ldtemp\t25.2\xb0"
                                  "C");
        for (int round = 0; round < 3; ++round) {
            QVERIFY(fixture.next_round());
            QVERIFY(fixture.round_ended());
            take_round();
        }
        QCOMPARE(states, (QStringList{"settling normal 1.0 0s", "settling normal 1.0 1s",
                                      "settling normal 1.0 2s", "out of tolerance warning 1.0 3s",
                                      "settling normal 0.2 4s", "settling normal 0.2 5s",
                                      "settled normal 0.2 6s"}));
        QCOMPARE(fixture.alarm_rows(),
                 QStringList{"te? → ldtemp? warning cleared, unacknowledged: Δ +1.0 °C, out of "
                             "tolerance ±0.5 °C"});
        QVERIFY(pairs.size() >= 7);

        session.set_pairs({});
        QVERIFY(session.pair_states().empty());
    }

    // After a loss of the port, a setting that reads otherwise than before it (te 28 → 25, the
    // laser off after being on) is a warning alarm that waits to be acknowledged.
    void controller_came_back_changed()
    {
        SessionFixture fixture;
        MonitorSession& session = *fixture.session;
        fixture.answer("te?", "te\t28.0\xb0"
                              "C");
        QSignalSpy raised(&session, &MonitorSession::alarm_raised);
        session.start();
        QVERIFY(fixture.round_ended());
        fixture.gone = true;
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(raised.size(), 0);

        // A power cycle put the controller back to its defaults.
        fixture.answer("te?", "te\t25.0\xb0"
                              "C");
        fixture.answer("ld?", "ld\t0");
        fixture.gone = false;
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(fixture.alarm_rows(),
                 (QStringList{"controller warning cleared, unacknowledged: te? 28.0 °C → 25.0 °C, "
                              "came back changed",
                              "controller warning cleared, unacknowledged: ld? 1 → 0, came back "
                              "changed"}));
        QCOMPARE(raised.size(), 2);
        QVERIFY(session.sounding());
        QCOMPARE(fixture.event_texts().mid(0, 3),
                 (QStringList{"controller came back changed: ld? 1 → 0",
                              "controller came back changed: te? 28.0 °C → 25.0 °C", "port back"}));
        QCOMPARE(session.events().newest(0).kind, EventKind::ControllerChanged);
        QCOMPARE(session.events().newest(0).query, "ld?");

        // Once compared, the next round is the new normal.
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(raised.size(), 2);
        session.acknowledge_all();
        QVERIFY(session.alarms().empty());
        QVERIFY(!session.sounding());
    }

    // A controller power-cycled (or set by another program) between two polls on a port that
    // stayed: the set temperature changed outside this console, which is the same warning. A change
    // the operator asked for is none. A setting that keeps changing has one alarm waiting.
    void controller_changed_with_the_port_kept()
    {
        SessionFixture fixture;
        MonitorSession& session = *fixture.session;
        fixture.answer("te?", "te\t28.0\xb0"
                              "C");
        session.start();
        QVERIFY(fixture.round_ended());

        session.record_command("te=30", "done");
        fixture.answer("te?", "te\t30.0\xb0"
                              "C");
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QVERIFY(session.alarms().empty());

        fixture.answer("te?", "te\t25.0\xb0"
                              "C");
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(fixture.alarm_rows(),
                 (QStringList{"controller warning cleared, unacknowledged: te? 30.0 °C → 25.0 °C, "
                              "changed outside this console"}));
        QCOMPARE(fixture.event_texts().first(),
                 "controller changed outside this console: te? 30.0 °C → 25.0 °C");
        QVERIFY(session.sounding());

        // Changed again while its alarm waits: the alarm is the latest change, each an event.
        QSignalSpy raised(&session, &MonitorSession::alarm_raised);
        fixture.answer("te?", "te\t27.0\xb0"
                              "C");
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        QCOMPARE(fixture.alarm_rows(),
                 (QStringList{"controller warning cleared, unacknowledged: te? 25.0 °C → 27.0 °C, "
                              "changed outside this console"}));
        QCOMPARE(raised.size(), 1);
        QCOMPARE(raised[0][0].value<AlarmRecord>().value, "te? 25.0 °C → 27.0 °C");
        QCOMPARE(fixture.event_texts().mid(0, 2),
                 (QStringList{"controller changed outside this console: te? 25.0 °C → 27.0 °C",
                              "controller changed outside this console: te? 30.0 °C → 25.0 °C"}));
    }

    // Polling started and stopped, the interval changed, the port lost and back and the main
    // window's commands are events: newest first, each with its times and query, told, and
    // logged as rows of status event.
    void events_are_recorded_and_logged()
    {
        QTemporaryDir dir;
        SessionFixture fixture;
        MonitorSession& session = *fixture.session;
        const QString path = dir.filePath("readings.csv");
        session.start_log(path);
        QSignalSpy recorded(&session, &MonitorSession::event_recorded);
        session.record_command("te=30", "not while stopped"); // told whenever the window tells
        session.start();
        QVERIFY(fixture.round_ended());
        PollSettings slower = session.settings();
        slower.interval = 2000ms;
        session.set_settings(slower);
        session.set_settings(slower); // the same interval is no change
        session.record_command("te=28", "te\t28.0\u00b0C");
        fixture.gone = true;
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        fixture.gone = false;
        QVERIFY(fixture.next_round());
        QVERIFY(fixture.round_ended());
        session.stop();

        QStringList texts = fixture.event_texts();
        QVERIFY2(texts.size() == 7, qPrintable(texts.join(" | ")));
        // The reason whole, however long the port's name.
        QCOMPARE(texts[2], "port lost: " + message::port_gone("/dev/fake0").simplified());
        texts[2] = "port lost";
        QCOMPARE(texts, (QStringList{"polling stopped", "port back", "port lost",
                                     "sent te=28, reply: te 28.0\u00b0C", "interval changed to 2 s",
                                     "polling started, every 1 s",
                                     "sent te=30, reply: not while stopped"}));
        QCOMPARE(recorded.size(), 7);
        const EventRecord& events = session.events();
        QCOMPARE(events.newest(0).kind, EventKind::PollingStopped);
        QCOMPARE(events.newest(3).kind, EventKind::Command);
        QCOMPARE(events.newest(3).query, "te=28");
        for (int i = 1; i < events.size(); ++i)
            QVERIFY(events.newest(i).time_ms <= events.newest(i - 1).time_ms);
        QVERIFY(events.newest(0).time_ms <= session.now_ms());
        QVERIFY(events.newest(0).wall_time.isValid());
        QCOMPARE(events.between(events.newest(6).time_ms, events.newest(0).time_ms).size(), 7u);
        QCOMPARE(events.between(session.now_ms() + 1, session.now_ms() + 2).size(), 0u);

        // The log holds each event as a row of its own, between the readings.
        QFile log(path);
        QStringList event_rows;
        QTRY_VERIFY([&] {
            log.close();
            if (!log.open(QIODevice::ReadOnly))
                return false;
            event_rows.clear();
            for (const QByteArray& row : log.readAll().split('\n'))
                if (row.contains(",event,"))
                    event_rows.append(QString::fromUtf8(row).trimmed());
            return event_rows.size() == 7;
        }());
        QVERIFY(event_rows[0].endsWith(",te=30,,,event,\"sent te=30, reply: not while stopped\""));
        QVERIFY(event_rows[1].endsWith(",,,,event,\"polling started, every 1 s\""));
        QVERIFY(event_rows[6].endsWith(",,,,event,polling stopped"));
    }

    // The record keeps the newest events up to its cap, the oldest dropped.
    void event_record_keeps_its_cap()
    {
        EventRecord record;
        for (int i = 0; i < EventRecord::capacity + 500; ++i) {
            Event event;
            event.time_ms = i;
            event.kind = EventKind::Command;
            event.text = QString::number(i);
            record.add(event);
        }
        QCOMPARE(record.size(), EventRecord::capacity);
        QCOMPARE(record.newest(0).text, QString::number(EventRecord::capacity + 499));
        QCOMPARE(record.newest(EventRecord::capacity - 1).text, "500");
    }

    // The limits and pairs go in and out at once, as the limits file holds them; limits emptied
    // clear their query's alarm.
    void alarm_settings_at_once()
    {
        SessionFixture fixture;
        MonitorSession& session = *fixture.session;
        QCOMPARE(session.pairs(), std::vector<Pair>{Pair{}});
        AlarmSettings settings;
        settings.limits["lht?"].high_alarm = 30;
        settings.limits["te?"].low_warning = 20;
        settings.pairs.clear();
        session.set_alarm_settings(settings);
        QVERIFY(session.alarm_settings() == settings);
        session.start();
        QVERIFY(fixture.round_ended());
        QCOMPARE(session.alarms().size(), 1u);

        AlarmSettings fewer;
        fewer.limits["te?"].low_warning = 20;
        session.set_alarm_settings(fewer);
        QVERIFY(session.alarm_settings() == fewer);
        QCOMPARE(
            fixture.alarm_rows(),
            QStringList{"lht? alarm cleared, unacknowledged: 31.5 °C, above 30.0 °C high alarm"});
        QCOMPARE(session.limits("lht?"), Limits{});
    }
};

QTEST_MAIN(TestMonitorSession)
#include "test_monitor_session.moc"
