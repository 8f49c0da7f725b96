// The Monitor's session without a window, over the fake facility, its rounds timed by a clock
// the test moves: readings become series and units, a port that is lost or busy leaves no query
// current and marks a gap, Stop and Start leave one, the log gets a row per reading, and the
// port polled is the one selected. The laser lamp's state from ld?'s readings, the state?
// text beneath it, and the readouts' names.

#include "base/messages.h"
#include "commands/command_list.h"
#include "monitoring/laser_lamp.h"
#include "monitoring/monitor_session.h"
#include "monitoring/query_names.h"
#include "polling/poll_timing.h"
#include "serial_link/port_selection.h"
#include "support/fake_serial.h"
#include "support/file_size_limit.h"
#include "support/manual_poll_clock.h"
#include "support/trace_capture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// A session watching te?, ld? and lht? every second on a device that answers each by name.
struct SessionFixture {
    SessionFixture()
    {
        facility.answer = answer_by_name;
        facility.on_open = [this](const QString&) {
            if (gone)
                throw SerialError(SerialError::Kind::NotFound, "gone");
            if (busy)
                throw SerialError(SerialError::Kind::Busy, "held");
        };
        port.set_port(QStringLiteral("/dev/fake0"));
        auto manual = std::make_unique<ManualPollClock>();
        clock = manual.get();
        session = std::make_unique<MonitorSession>(line, port, std::move(manual));
        PollSettings settings;
        settings.queries = {"te?", "ld?", "lht?"};
        settings.interval = 1000ms;
        session->set_settings(settings);
        QObject::connect(session.get(), &MonitorSession::latest_reading,
                         [this](const QString& query, const QDateTime&, const Reading& reading) {
                             latest[query] = reading;
                         });
        QObject::connect(session.get(), &MonitorSession::poll_status_changed,
                         [this](const QString& text, bool) { poll_status = text; });
        QObject::connect(session.get(), &MonitorSession::log_status_changed,
                         [this](const QString& text, bool) { log_status = text; });
    }
    ~SessionFixture()
    {
        session.reset();
        line.cancel_all();
    }

    // Lets the round under way end, then moves the clock to the next one's start.
    bool next_round()
    {
        if (!QTest::qWaitFor([this] { return clock->due_at().has_value(); }, 10000))
            return false;
        clock->advance(*clock->due_at() - clock->now());
        return true;
    }
    // Waits until the round under way has ended.
    bool round_ended() const
    {
        return QTest::qWaitFor([this] { return clock->due_at().has_value(); }, 10000);
    }
    // Each point of a query's series, oldest first: its value, or "gap".
    QStringList points(const QString& query) const
    {
        QStringList found;
        if (const TrendSeries* series = session->series(query))
            series->for_each_point(0, std::numeric_limits<qint64>::max(), [&](qint64, double v) {
                found.append(TrendSeries::is_gap(v) ? QStringLiteral("gap") : QString::number(v));
            });
        return found;
    }

    TraceCapture trace;
    std::shared_ptr<FakeFacility> shared_facility = std::make_shared<FakeFacility>();
    FakeFacility& facility = *shared_facility;
    std::atomic<bool> gone{false};
    std::atomic<bool> busy{false};
    SerialLine line{shared_facility, {}};
    PortSelection port;
    ManualPollClock* clock = nullptr;
    std::unique_ptr<MonitorSession> session;
    std::map<QString, Reading> latest;
    QString poll_status;
    QString log_status;
};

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

    // Each reading is a row of the log, after the event of the start; a log that can take no
    // more stops, and polling goes on.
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
        QStringList opened;
        for (const auto& record : fixture.facility.opened)
            opened.append(record->name);
        QCOMPARE(opened, (QStringList{"/dev/fake0", "/dev/fake0", "/dev/fake0", "/dev/fake1",
                                      "/dev/fake1", "/dev/fake1"}));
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
};

QTEST_MAIN(TestMonitorSession)
#include "test_monitor_session.moc"
