// What the Monitor shows, without a window, on a clock the test moves by hand: a readout's
// value, age, staleness, severity, statistics and description from what was read; the laser
// lamp; when a value stops being current, a round that outlasts the interval included; the pairs
// greyed when old; a change told only when what is shown changed; the line that sums up the
// events since the last acknowledge; the pace of the alarms' desktop notices; and where the
// file dialogs open.

#include "monitor_view/alarm_notices.h"
#include "monitor_view/dialog_folders.h"
#include "monitor_view/event_summary.h"
#include "monitor_view/monitor_view.h"
#include "monitor_view/readout_state.h"
#include "support/session_fixture.h"
#include "support/settings_sandbox.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

Reading value(const QString& query, const QString& text)
{
    return parse_query_reading(query, query.chopped(1) + u'\t' + text);
}

Reading failed(ReadingStatus status, const QString& text = {})
{
    Reading reading;
    reading.status = status;
    reading.text = text;
    return reading;
}

// What a readout knows, the rest left as it is at first.
ReadoutInput input(std::optional<Reading> latest, std::optional<Reading> last_good,
                   qint64 last_good_ms, Severity severity = Severity::Normal,
                   const QString& severity_description = {}, TrendStatistics statistics = {})
{
    ReadoutInput made;
    made.latest = std::move(latest);
    made.last_good = std::move(last_good);
    made.last_good_ms = last_good_ms;
    made.severity = severity;
    made.severity_description = severity_description;
    made.statistics = statistics;
    return made;
}

// A readout's state as one line: value unit | age | flags | statistics | description.
QString line(const ReadoutState& state)
{
    QStringList flags;
    for (const auto& [on, name] : {std::pair{state.failed, "failed"},
                                   {state.unparsed, "unparsed"},
                                   {state.stale, "stale"},
                                   {state.age_stale, "old"}})
        if (on)
            flags.append(QString::fromLatin1(name));
    return QStringList{(state.value + u' ' + state.unit).trimmed(), state.age, flags.join(u','),
                       state.statistics, state.description}
        .join(QStringLiteral(" | "));
}

const std::map<QString, DialogFiles> dialog_files{{"log", DialogFiles::ReadingLog},
                                                  {"limits", DialogFiles::Limits},
                                                  {"export", DialogFiles::PlotExport}};

// What a notice of lht?'s alarm says.
const QString alarm_body = QStringLiteral("above 30.0 °C high alarm; 31.5 °C");

// Events as "22:10:05 alarm", oldest first, on 15 December 2026: the kind's word, for a raise
// its severity.
EventRecord record_of(const QStringList& events)
{
    const std::map<QString, std::pair<EventKind, Severity>> kinds{
        {"started", {EventKind::PollingStarted, Severity::Normal}},
        {"stopped", {EventKind::PollingStopped, Severity::Normal}},
        {"interval", {EventKind::IntervalChanged, Severity::Normal}},
        {"lost", {EventKind::PortLost, Severity::Normal}},
        {"back", {EventKind::PortBack, Severity::Normal}},
        {"alarm", {EventKind::AlarmRaised, Severity::Alarm}},
        {"warning", {EventKind::AlarmRaised, Severity::Warning}},
        {"cleared", {EventKind::AlarmCleared, Severity::Normal}},
        {"acknowledged", {EventKind::AlarmAcknowledged, Severity::Normal}},
        {"silenced", {EventKind::Silenced, Severity::Normal}},
        {"command", {EventKind::Command, Severity::Normal}},
        {"changed", {EventKind::ControllerChanged, Severity::Normal}}};
    EventRecord record;
    for (const QString& event : events) {
        const QDateTime time(QDate(2026, 12, 15),
                             QTime::fromString(event.section(u' ', 0, 0), "HH:mm:ss"));
        const auto [kind, severity] = kinds.at(event.section(u' ', 1));
        record.add({time.toMSecsSinceEpoch(), time, kind, {}, event, severity});
    }
    return record;
}

} // namespace

class TestMonitorView : public QObject {
    Q_OBJECT

private slots:
    // The rules of what a readout says, from its latest reading, its last good one and their
    // age against a stale age of 3 s, at 10 s.
    void readout_states_data()
    {
        QTest::addColumn<ReadoutInput>("input");
        QTest::addColumn<QString>("shown");
        const Reading te = value("te?", "25.0\u00b0C");
        TrendStatistics statistics{3, 24.9, 25.1, 25.0};

        QTest::newRow("nothing read yet") << ReadoutInput{} << "\u2013 | no value yet |  |  | ";
        QTest::newRow("a fresh value, its statistics")
            << input(te, te, 9000, Severity::Normal, {}, statistics)
            << "25.0 °C | 1 s ago |  | min\u00a024.9  max\u00a025.1  mean\u00a025.00 | 25.0 °C";
        QTest::newRow("just current") << input(te, te, 7000) << "25.0 °C | 3 s ago |  |  | 25.0 °C";
        QTest::newRow("older than current")
            << input(te, te, 6999) << "25.0 °C | 3 s ago | stale,old |  | 25.0 °C";
        QTest::newRow("failed after a good value")
            << input(failed(ReadingStatus::NoReply), te, 8000, Severity::Invalid)
            << "no reply | last 25.0 °C, 2 s ago | failed,stale |  | "
               "invalid: no reply; last 25.0 °C";
        QTest::newRow("failed, nothing good before")
            << input(failed(ReadingStatus::PortError, "gone"), {}, 0, Severity::Invalid)
            << "port not available | no value yet | failed,stale |  | "
               "invalid: port not available";
        QTest::newRow("a limit passed says its limit")
            << input(te, te, 10000, Severity::Alarm, "alarm: above 24.0 °C high alarm; 25.0 °C")
            << "25.0 °C | 0 s ago |  |  | alarm: above 24.0 °C high alarm; 25.0 °C";
        QTest::newRow("a text reply") << input(parse_query_reading("version?", "TAVRO 2.1"),
                                               parse_query_reading("version?", "TAVRO 2.1"), 10000)
                                      << "TAVRO 2.1 | 0 s ago | unparsed |  | TAVRO 2.1";
        ReadoutInput state = input(value("ld?", "1"), value("ld?", "1"), 10000, Severity::Normal,
                                   {}, TrendStatistics{2, 0, 1, 0.5});
        state.paused_view = true;
        state.state_reading = true;
        QTest::newRow("a state has no mean, a paused view says so")
            << state << "1 | 0 s ago |  | in view: min\u00a00  max\u00a01 | 1";
    }
    void readout_states()
    {
        QFETCH(ReadoutInput, input);
        QFETCH(QString, shown);
        QCOMPARE(line(readout_state(input, 10000, 3s)), shown);
    }

    // Through the session on its hand-moved clock: a value turns stale three intervals after it
    // was read, and the lamp says it has no current reading; a round that took longer than the
    // interval stretches that to three rounds. Each change is told once.
    void staleness_follows_the_round_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("round_takes");
        QTest::addColumn<std::chrono::milliseconds>("current_until"); // after the round's end
        QTest::newRow("a round shorter than the interval") << 0ms << 3000ms;
        QTest::newRow("a round of 2.5 s at an interval of 1 s") << 2500ms << 7500ms;
    }
    void staleness_follows_the_round()
    {
        QFETCH(std::chrono::milliseconds, round_takes);
        QFETCH(std::chrono::milliseconds, current_until);
        SessionFixture fixture;
        fixture.watch({"ld?", "te?"});
        MonitorView view(*fixture.session);
        view.set_watched({"ld?", "te?"});
        QSignalSpy readout_changes(&view, &MonitorView::readout_changed);
        QCOMPARE(view.lamp().description(), "unknown: no reading yet");

        // The round holds at its second poll while the clock moves on.
        if (round_takes > 0ms)
            fixture.facility.hold(fixture.facility.clock.now + 6ms);
        fixture.session->start();
        if (round_takes > 0ms) {
            QVERIFY(QTest::qWaitFor([&] { return fixture.facility.held(); }, 10000));
            fixture.clock->advance(round_takes);
            fixture.facility.release();
        }
        QVERIFY(fixture.round_ended());
        QCOMPARE(fixture.session->schedule().round_took(), round_takes);
        QCOMPARE(view.lamp().description(), "on");
        QVERIFY(!view.readout("te?").stale);

        // Nothing more is polled; the clock goes on.
        fixture.session->stop();
        const qint64 read_at = fixture.session->now_ms();
        fixture.clock->advance(current_until);
        view.tick();
        QVERIFY(!view.readout("te?").stale);
        QCOMPARE(view.lamp().description(), "on");
        readout_changes.clear();
        fixture.clock->advance(1ms);
        view.tick();
        QVERIFY(view.readout("te?").stale);
        QVERIFY(view.readout("ld?").stale);
        QCOMPARE(view.lamp().description(), "unknown: no current reading");
        QCOMPARE(readout_changes.size(), 2);
        view.tick();
        QCOMPARE(readout_changes.size(), 2); // nothing changed, nothing told
        QVERIFY(fixture.session->now_ms() - read_at > current_until.count());
    }

    // A pair is greyed as its values grow old, as a readout is; a renamed query's pair and
    // readout carry the new name.
    void pairs_stale_and_renamed()
    {
        SessionFixture fixture;
        fixture.answer("ldtemp?", "ldtemp\t24.31\xb0"
                                  "C");
        fixture.watch({"te?", "ldtemp?"});
        MonitorView view(*fixture.session);
        view.set_watched({"te?", "ldtemp?"});
        fixture.session->start();
        QVERIFY(fixture.round_ended());
        fixture.session->stop();
        std::vector<PairShown> pairs = view.pairs();
        QCOMPARE(pairs.size(), 1u);
        QCOMPARE(pairs[0].actual_name, "Diode temperature");
        QCOMPARE(pairs[0].decimals_like, "24.31");
        QCOMPARE(pairs[0].set_unit, "\u00b0C");
        QVERIFY(!pairs[0].stale);
        fixture.clock->advance(3001ms);
        QVERIFY(view.pairs()[0].stale);

        QSignalSpy renamed(&view, &MonitorView::names_changed);
        view.rename("ldtemp?", "Diode");
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(view.pairs()[0].actual_name, "Diode");
        QCOMPARE(view.source_name("ldtemp?"), "Diode");
        view.rename("ldtemp?", {});
        QCOMPARE(view.source_name("ldtemp?"), "Diode temperature");
    }

    // What happened since the last acknowledge, or from the first event kept (the start of
    // polling) when none was: alarms raised by severity, port losses and the controller's changes;
    // nothing else counts.
    void events_summed_up_data()
    {
        QTest::addColumn<QStringList>("events"); // oldest first
        QTest::addColumn<QString>("summary");
        QTest::newRow("no event yet") << QStringList{} << "";
        QTest::newRow("polling started, nothing since")
            << QStringList{"22:10:05 started"} << "Nothing since 22:10:05";
        QTest::newRow("each kind counted, the others not")
            << QStringList{"22:10:05 started",  "22:11:00 warning", "22:12:00 alarm",
                           "22:13:00 cleared",  "22:14:00 alarm",   "22:15:00 lost",
                           "22:15:04 back",     "22:15:06 changed", "22:16:00 command",
                           "22:17:00 silenced", "22:18:00 interval"}
            << "since 22:10:05: 2 alarms, 1 warning, 1 port loss, 1 change outside this console";
        QTest::newRow("from the last acknowledge")
            << QStringList{"22:10:05 started", "22:11:00 alarm",        "22:12:00 acknowledged",
                           "22:13:00 alarm",   "22:14:00 acknowledged", "22:15:00 warning",
                           "22:16:00 lost",    "22:17:00 lost",         "22:18:00 changed",
                           "22:19:00 changed"}
            << "since 22:14:00: 1 warning, 2 port losses, 2 changes outside this console";
        QTest::newRow("acknowledged, nothing since")
            << QStringList{"22:10:05 started", "22:11:00 alarm", "22:12:00 acknowledged",
                           "22:13:00 cleared"}
            << "Nothing since 22:12:00";
        QTest::newRow("a stop and a start hide nothing of the night")
            << QStringList{"22:10:05 started", "22:11:00 alarm", "23:00:00 stopped",
                           "23:00:10 started", "23:05:00 warning"}
            << "since 22:10:05: 1 alarm, 1 warning";
        QTest::newRow("the start dropped from a full record: from the oldest kept on")
            << QStringList{"22:10:05 alarm", "22:11:00 cleared", "22:12:00 alarm"}
            << "since 22:10:05: 2 alarms";
    }
    void events_summed_up()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, summary);
        QCOMPARE(event_summary(record_of(events)), summary);
    }

    // The session records each raise with its severity, so that the summary counts it.
    void session_events_summed_up()
    {
        SessionFixture fixture;
        AlarmSettings settings;
        settings.limits["te?"].high_warning = 24;
        settings.limits["lht?"].high_alarm = 30;
        fixture.session->set_alarm_settings(settings);
        fixture.session->start();
        QVERIFY(fixture.round_ended());
        const EventRecord& events = fixture.session->events();
        const QString started = clock_time_text(events.newest(events.size() - 1).wall_time);
        QCOMPARE(event_summary(events), "since " + started + ": 1 alarm, 1 warning");
        fixture.session->acknowledge_all();
        QCOMPARE(event_summary(events),
                 "Nothing since " + clock_time_text(events.newest(0).wall_time));
    }

    // One desktop notice per alarm source a minute at most, on a clock moved by hand from
    // 22:10:05; the raises held back are told in the next notice of their source.
    void notices_paced_data()
    {
        QTest::addColumn<QStringList>("raises");  // "seconds after 22:10:05 source"
        QTest::addColumn<QStringList>("notices"); // the body shown for each, or "held back"
        const QString& body = alarm_body;
        QTest::newRow("a source that chatters")
            << QStringList{"0 lht?",  "0.2 lht?", "20 lht?", "59.9 lht?",
                           "60 lht?", "61 lht?",  "130 lht?"}
            << QStringList{body,
                           "held back",
                           "held back",
                           "held back",
                           body + " (3 more since 22:10:05)",
                           "held back",
                           body + " (1 more since 22:11:05)"};
        QTest::newRow("each source paced apart")
            << QStringList{"0 lht?", "1 te?", "2 lht?", "3 te?", "60 lht?", "61 te?"}
            << QStringList{body,
                           body,
                           "held back",
                           "held back",
                           body + " (1 more since 22:10:05)",
                           body + " (1 more since 22:10:06)"};
        QTest::newRow("a minute apart or more, nothing held back")
            << QStringList{"0 lht?", "60 lht?", "600 lht?"} << QStringList{body, body, body};
    }
    void notices_paced()
    {
        QFETCH(QStringList, raises);
        QFETCH(QStringList, notices);
        const qint64 start_ms =
            QDateTime(QDate(2026, 12, 15), QTime(22, 10, 5)).toMSecsSinceEpoch();
        qint64 now_ms = start_ms;
        AlarmNotices pacing([&now_ms] { return now_ms; });
        QStringList shown;
        for (const QString& raise : raises) {
            now_ms = start_ms + qRound64(raise.section(u' ', 0, 0).toDouble() * 1000);
            shown.append(
                pacing.notice_body(raise.section(u' ', 1), alarm_body).value_or("held back"));
        }
        QCOMPARE(shown, notices);
    }

    // A file dialog opens in the folder of the file last chosen in a dialog of its kind, while
    // that folder is there; else in the documents folder, or home where there is none. Home is
    // the test's own.
    void dialog_folders_data()
    {
        QTest::addColumn<QString>("kind");       // of the dialog a file was chosen in
        QTest::addColumn<QString>("chosen");     // under home; empty: cancelled
        QTest::addColumn<bool>("removed");       // its folder, since
        QTest::addColumn<bool>("documents");     // home has a documents folder
        QTest::addColumn<QString>("asked_kind"); // of the dialog opened next
        QTest::addColumn<QString>("opens");      // under home
        QTest::newRow("nothing kept: documents") << "log"
                                                 << "" << false << true << "log"
                                                 << "Documents";
        QTest::newRow("nothing kept, no documents: home") << "log"
                                                          << "" << false << false << "log"
                                                          << "";
        QTest::newRow("the folder of the log chosen last")
            << "log"
            << "runs/night/readings.csv" << false << false << "log"
            << "runs/night";
        QTest::newRow("the limits' own") << "limits"
                                         << "setup/limits.json" << false << true << "limits"
                                         << "setup";
        QTest::newRow("the plot exports' own") << "export"
                                               << "report/plot.png" << false << true << "export"
                                               << "report";
        QTest::newRow("each kind apart") << "limits"
                                         << "setup/limits.json" << false << true << "export"
                                         << "Documents";
        QTest::newRow("a folder removed since") << "log"
                                                << "stick/readings.csv" << true << true << "log"
                                                << "Documents";
    }
    void dialog_folders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, chosen);
        QFETCH(bool, removed);
        QFETCH(bool, documents);
        QFETCH(QString, asked_kind);
        QFETCH(QString, opens);
#ifdef Q_OS_WIN
        // There the documents folder is the system's known folder, which no variable moves.
        if (opens == "Documents" || opens.isEmpty())
            QSKIP("the documents folder is the user's own here");
#endif
        settings_.clear(); // nothing kept by the rows before
        QTemporaryDir home;
        const QByteArray home_before = qgetenv("HOME");
        const QByteArray config_before = qgetenv("XDG_CONFIG_HOME");
        const auto restored = qScopeGuard([&] {
            qputenv("HOME", home_before);
            qputenv("XDG_CONFIG_HOME", config_before);
        });
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toLocal8Bit());
        const QDir home_dir(home.path());
        if (documents)
            QVERIFY(home_dir.mkpath("Documents"));
        if (!chosen.isEmpty())
            QVERIFY(home_dir.mkpath(QFileInfo(chosen).path()));
        keep_dialog_folder(dialog_files.at(kind), chosen.isEmpty() ? "" : home.filePath(chosen));
        if (removed)
            QVERIFY(QDir(home.filePath(QFileInfo(chosen).path())).removeRecursively());
        QCOMPARE(QDir(dialog_folder(dialog_files.at(asked_kind))).canonicalPath(),
                 QDir(home.filePath(opens)).canonicalPath());
    }

private:
    SettingsSandbox settings_; // the names the operator gives are kept
};

QTEST_GUILESS_MAIN(TestMonitorView)
#include "test_monitor_view.moc"
