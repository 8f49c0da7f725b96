// The Monitor window over the fake facility: opened once from the menu bar, its readouts in rows
// within its width, failures that never look live, statistics while paused, the readings' CSV
// log, and polls that leave the operator's panes and recall alone. The laser lamp over ld?
// and state?, stale readouts greyed and marked, names the operator gives kept, and values large
// enough to read at two metres.

#include "console/theme.h"
#include "monitor/alarm_alert.h"
#include "monitor/kept_settings.h"
#include "monitor/limits_dialog.h"
#include "monitor/monitor_window.h"
#include "monitor/pair_readout.h"
#include "monitor/readout.h"
#include "monitor/trend_plot.h"
#include "monitor_view/readout_state.h"
#include "monitoring/query_names.h"
#include "support/console_fixture.h"
#include "support/open_descriptors.h"
#include "support/settings_sandbox.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <map>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

MonitorWindow* open_monitor(const ConsoleFixture& console)
{
    for (QAction* action : console.find<QMenuBar>("menu_bar")->actions())
        if (action->text() == "Monitor")
            action->trigger();
    return console.window->monitor_window();
}

Readout* readout(MonitorWindow& monitor, const QString& query)
{
    for (Readout* readout : monitor.findChildren<Readout*>())
        if (readout->accessibleName() == query)
            return readout;
    return nullptr;
}

// Polls one round, or until `readings` came in, and stops.
bool poll_round(MonitorWindow& monitor, qsizetype readings)
{
    QSignalSpy taken(&monitor.session().schedule(), &PollSchedule::reading_taken);
    monitor.findChild<QPushButton*>("start_button")->click();
    const bool done = QTest::qWaitFor([&] { return taken.size() >= readings; }, 10000);
    monitor.findChild<QPushButton*>("stop_button")->click();
    return done;
}

QWidget* lamp(MonitorWindow& monitor)
{
    for (QWidget* widget : monitor.findChildren<QWidget*>())
        if (widget->accessibleName() == "Laser")
            return widget;
    return nullptr;
}

// Watches only the queries given.
void watch_only(MonitorWindow& monitor, const QStringList& queries)
{
    for (QCheckBox* box : monitor.findChildren<QCheckBox*>(QRegularExpression("^watch ")))
        box->setChecked(queries.contains(box->text()));
}

// te? reads 28.4 °C, then 29.9 °C once `warmer` is set; the rest as the controller names them.
void answer_te_warming(ConsoleFixture& console, const std::atomic<bool>& warmer)
{
    console.facility.answer = [&warmer](const QByteArray& request) -> QByteArray {
        if (request == "te?\r")
            return warmer ? "te\t29.9\xb0"
                            "C\r\n"
                          : "te\t28.4\xb0"
                            "C\r\n";
        return answer_by_name(request);
    };
}

// The question a window's close put up, if one is up.
QMessageBox* close_question_box(const QWidget& window)
{
    return window.findChild<QMessageBox*>("close_question", Qt::FindDirectChildrenOnly);
}

// Answers the question as the operator does: Return or Escape on what it focuses, or a click.
void answer_close_question(QMessageBox& box, const QString& answer)
{
    if (answer == "Return" || answer == "Escape") {
        QTest::keyClick(box.focusWidget(), answer == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        return;
    }
    for (QAbstractButton* button : box.buttons())
        if (button->text() == answer)
            button->click();
}

// Watches ld? and te? once a minute, logging to the fixture's reading log, until the first
// round is in.
bool poll_with_log(MonitorWindow& monitor)
{
    watch_only(monitor, {"ld?", "te?"});
    monitor.findChild<QDoubleSpinBox*>("interval_box")->setValue(60);
    QSignalSpy taken(&monitor.session().schedule(), &PollSchedule::reading_taken);
    monitor.findChild<QPushButton*>("log_button")->click();
    monitor.findChild<QPushButton*>("start_button")->click();
    return QTest::qWaitFor([&] { return taken.size() == 2; }, 10000);
}

// A log that ended whole after one round of poll_with_log: its header, the start, the round's
// two readings and the stop, each row with its line end, and the file closed.
bool log_ended_whole(const QString& path)
{
    QFile log(path);
    if (open_descriptors_on(path) != 0 || !log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = log.readAll();
    const QList<QByteArray> rows = text.split('\n');
    return text.endsWith("\r\n") && rows.size() == 6 &&
           rows[0] == QByteArray(reading_log_header) + '\r' &&
           rows[1].contains(",,,,event,\"polling started, every 60 s\"") &&
           rows[2].contains(",ld?,1,,ok,") && rows[3].contains(",te?,25,\u00b0C,ok,") &&
           rows[4].contains(",,,,event,polling stopped\r");
}

} // namespace

class TestMonitorWindow : public QObject {
    Q_OBJECT

private slots:
    // Each test starts as at the program's first run.
    void init() { settings_.clear(); }

    // A fourth command of the menu bar opens the window; asked again, it shows the same one.
    void opened_once_from_the_menu_bar()
    {
        ConsoleFixture console;
        QCOMPARE(console.find<QMenuBar>("menu_bar")->actions().size(), 4);
        MonitorWindow* monitor = open_monitor(console);
        QVERIFY(monitor);
        QCOMPARE(monitor->windowTitle(), "Monitor");
        QVERIFY(monitor->isWindow() && monitor->isVisible());
        QCOMPARE(open_monitor(console), monitor);
        QCOMPARE(console.window->findChildren<MonitorWindow*>().size(), 1);
        QCOMPARE(monitor->watched_queries(), (QStringList{"ld?", "te?", "ldtemp?", "lht?"}));
        QCOMPARE(monitor->findChildren<QCheckBox*>(QRegularExpression("^watch ")).size(),
                 command_catalogue().queries.size());
        QVERIFY(monitor->findChild<QWidget*>("trend_plot"));
    }

    // Each watched query's reading shows in its readout, a reply that is no value as text, a
    // refused query's message in its value's place, and each reading is a row of the log; the
    // operator's panes stay as they were.
    void readings_shown_and_logged()
    {
        QTemporaryDir dir;
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        console.reading_log_path = dir.filePath("readings.csv");
        MonitorWindow* monitor = open_monitor(console);
        const QString received = console.received();
        monitor->findChild<QCheckBox*>("watch version?")->click();
        monitor->findChild<QPushButton*>("log_button")->click();
        monitor->findChild<QPushButton*>("start_button")->click();
        QVERIFY(!monitor->findChild<QPushButton*>("start_button")->isEnabled());
        // The last query of the round, in the catalogue's order.
        QVERIFY(QTest::qWaitFor(
            [&] { return !readout(*monitor, "lht?")->accessibleDescription().isEmpty(); }, 10000));
        monitor->findChild<QPushButton*>("stop_button")->click();
        QCOMPARE(readout(*monitor, "te?")->accessibleDescription(), "25.0 \u00b0C");
        QCOMPARE(readout(*monitor, "ld?")->accessibleDescription(), "1");
        QCOMPARE(readout(*monitor, "version?")->accessibleDescription(), "version V11AEe");
        QCOMPARE(readout(*monitor, "ldtemp?")->accessibleDescription(),
                 "invalid: invalid command!");
        QCOMPARE(readout(*monitor, "ldtemp?")->findChild<QLabel*>("readout_value")->text(),
                 "invalid command!");

        // The log's thread writes the rows a moment later: the header, the start's event, the
        // round's five and the stop's event.
        const auto log_rows = [&] {
            QFile log(console.reading_log_path);
            return log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QList<QByteArray>();
        };
        QTRY_VERIFY(log_rows().size() >= 9);
        const QList<QByteArray> rows = log_rows();
        QCOMPARE(rows[0], QByteArray(reading_log_header) + '\r');
        QVERIFY(rows[1].contains(",,,,event,\"polling started, every "));
        QVERIFY(rows[2].contains(",version?,,,unparsed,version\tV11AEe"));
        QVERIFY(rows[3].contains(",ld?,1,,ok,"));
        QVERIFY(rows[4].contains(",te?,25,\u00b0C,ok,"));
        QVERIFY(rows[5].contains(",ldtemp?,,,device-error,invalid command!"));
        QVERIFY(rows[7].contains(",,,,event,polling stopped"));
        QVERIFY(monitor->findChild<QLabel*>("log_status")->text().startsWith("Logging to "));

        QCOMPARE(console.received(), received);
        QVERIFY(console.pane("transmitted_pane")->toPlainText().isEmpty());
        QVERIFY(console.window->recall().entries().isEmpty());
    }

    // The readouts flow into rows within the window's width, in the catalogue's order, a query
    // ticked later among the others; the window keeps its width.
    void readouts_flow_within_the_width()
    {
        ConsoleFixture console;
        MonitorWindow* monitor = open_monitor(console);
        const int width = monitor->width();
        const QList<QCheckBox*> boxes =
            monitor->findChildren<QCheckBox*>(QRegularExpression("^watch "));
        for (QCheckBox* box : boxes)
            box->setChecked(box->text() != "te?");
        monitor->findChild<QCheckBox*>("watch te?")->setChecked(true);
        QList<Readout*> readouts = monitor->findChildren<Readout*>();
        QCOMPARE(readouts.size(), boxes.size());
        // New readouts show, and are laid out, once the events they posted have run.
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(readouts.begin(), readouts.end(), [](const Readout* readout) {
                return readout->isVisible() &&
                       readout->parentWidget()->rect().contains(readout->geometry());
            });
        }));

        QCOMPARE(monitor->width(), width);
        std::sort(readouts.begin(), readouts.end(), [](const Readout* a, const Readout* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QStringList shown;
        for (const Readout* readout : std::as_const(readouts))
            shown.append(readout->query());
        QCOMPARE(shown, command_catalogue().queries);
        QVERIFY(readouts.front()->y() < readouts.back()->y());
    }

    // A failure never looks live: once the port fails, every readout shows it in its value's
    // place and style, and a query that fails alone shows it in its own; the last good value
    // moves to the small line, and the description starts with the failure. Values that come
    // back show live again.
    void failures_never_look_live_data()
    {
        QTest::addColumn<QString>("failing"); // the query that fails; none: the port
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("failed");
        QTest::newRow("port gone") << QString() << QByteArray() << "port not available"
                                   << QStringList{"ld?", "te?", "lht?"};
        QTest::newRow("query refused") << "te?" << QByteArray("invalid command!\r\n")
                                       << "invalid command!" << QStringList{"te?"};
        QTest::newRow("query unanswered")
            << "lht?" << QByteArray() << "no reply" << QStringList{"lht?"};
    }
    void failures_never_look_live()
    {
        QFETCH(QString, failing);
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        QFETCH(QStringList, failed);
        ConsoleFixture console;
        std::atomic<bool> failing_now{false};
        const QByteArray failing_request = failing.toLatin1() + '\r';
        console.facility.answer = [&](const QByteArray& request) {
            return failing_now && request == failing_request ? answer : answer_by_name(request);
        };
        console.facility.on_open = [&](const QString&) {
            if (failing_now && failing.isEmpty())
                throw SerialError(SerialError::Kind::NotFound, "gone");
        };
        MonitorWindow* monitor = open_monitor(console);
        monitor->findChild<QCheckBox*>("watch ldtemp?")->click(); // refused by the fake
        const QStringList watched{"ld?", "te?", "lht?"};
        QCOMPARE(monitor->watched_queries(), watched);
        auto value_label = [&](const QString& query) {
            return readout(*monitor, query)->findChild<QLabel*>("readout_value");
        };
        auto age_label = [&](const QString& query) {
            return readout(*monitor, query)->findChild<QLabel*>("readout_age");
        };

        QVERIFY(poll_round(*monitor, watched.size()));
        std::map<QString, QString> live; // "25.0 °C"
        for (const QString& query : watched) {
            live[query] = readout(*monitor, query)->accessibleDescription();
            QVERIFY(!value_label(query)->property("failed").toBool());
        }

        failing_now = true;
        QVERIFY(poll_round(*monitor, failing.isEmpty() ? 1 : watched.size()));
        for (const QString& query : watched) {
            const QString description = readout(*monitor, query)->accessibleDescription();
            if (!failed.contains(query)) {
                QCOMPARE(description, live[query]);
                QVERIFY(!value_label(query)->property("failed").toBool());
                continue;
            }
            QCOMPARE(value_label(query)->text(), shown);
            QVERIFY(value_label(query)->property("failed").toBool());
            QCOMPARE(description, "invalid: " + shown + "; last " + live[query]);
            const QRegularExpression last_value("^last " + QRegularExpression::escape(live[query]) +
                                                ", \\d+ s ago$");
            QVERIFY(QTest::qWaitFor(
                [&] { return last_value.match(age_label(query)->text()).hasMatch(); }, 5000));
        }

        failing_now = false;
        QVERIFY(poll_round(*monitor, watched.size()));
        for (const QString& query : watched) {
            QCOMPARE(readout(*monitor, query)->accessibleDescription(), live[query]);
            QVERIFY(!value_label(query)->property("failed").toBool());
            QVERIFY(QTest::qWaitFor([&] { return !age_label(query)->text().startsWith("last "); },
                                    5000));
        }
    }

    // Paused, the statistics cover the view and say so, while the value goes on beyond them;
    // resumed, they cover the span up to now, the latest value included.
    // The time between Stop and the next Start is no data: the line breaks there, as at a
    // port failure.
    void stop_and_start_leave_a_gap()
    {
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        for (QCheckBox* box : monitor->findChildren<QCheckBox*>(QRegularExpression("^watch ")))
            box->setChecked(box->text() == "te?");
        QVERIFY(poll_round(*monitor, 1));
        QVERIFY(poll_round(*monitor, 1));
        QStringList points;
        monitor->session().series("te?")->for_each_point(
            0, std::numeric_limits<qint64>::max(), [&](qint64, double value) {
                points.append(TrendSeries::is_gap(value) ? "gap" : QString::number(value));
            });
        QCOMPARE(points, (QStringList{"25", "gap", "25", "gap"}));
    }

    // A reading's value and the statistics beside it change together: until the next tick, the
    // value would otherwise stand outside its own min and max.
    void statistics_change_with_the_value()
    {
        ConsoleFixture console;
        std::atomic<bool> warmer{false};
        answer_te_warming(console, warmer);
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?"});
        Readout* te = readout(*monitor, "te?");
        QStringList shown;
        // Connected after the window's own handler, so it sees what that handler left.
        connect(&monitor->session(), &MonitorSession::latest_reading, te, [&] {
            shown.append(te->findChild<QLabel*>("readout_value")->text() + " | " +
                         te->findChild<QLabel*>("readout_statistics")->text());
        });
        QVERIFY(poll_round(*monitor, 1));
        warmer = true;
        QVERIFY(poll_round(*monitor, 1));
        QCOMPARE(shown, (QStringList{"28.4 | min\u00a028.4  max\u00a028.4  mean\u00a028.40",
                                     "29.9 | min\u00a028.4  max\u00a029.9  mean\u00a029.15"}));
    }

    void statistics_while_paused()
    {
        ConsoleFixture console;
        std::atomic<bool> warmer{false};
        answer_te_warming(console, warmer);
        MonitorWindow* monitor = open_monitor(console);
        for (QCheckBox* box : monitor->findChildren<QCheckBox*>(QRegularExpression("^watch ")))
            box->setChecked(box->text() == "te?");
        Readout* te = readout(*monitor, "te?");
        auto* value = te->findChild<QLabel*>("readout_value");
        auto* statistics = te->findChild<QLabel*>("readout_statistics");
        QVERIFY(poll_round(*monitor, 1));
        QVERIFY(QTest::qWaitFor(
            [&] { return statistics->text() == "min\u00a028.4  max\u00a028.4  mean\u00a028.40"; },
            5000));

        monitor->findChild<QCheckBox*>("pause_box")->click();
        QCOMPARE(statistics->text(), "in view: min\u00a028.4  max\u00a028.4  mean\u00a028.40");
        // The next reading lands after the paused view's end.
        const qint64 paused_at = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > paused_at; }));
        warmer = true;
        QVERIFY(poll_round(*monitor, 1));
        QCOMPARE(value->text(), "29.9");
        // A longer span still ends where the view was paused.
        monitor->findChild<QComboBox*>("span_box")->setCurrentIndex(1);
        QCOMPARE(statistics->text(), "in view: min\u00a028.4  max\u00a028.4  mean\u00a028.40");

        monitor->findChild<QCheckBox*>("pause_box")->click();
        QCOMPARE(statistics->text(), "min\u00a028.4  max\u00a029.9  mean\u00a029.15");
    }

    // Zoomed into the first reading, the statistics cover it alone and say so; Escape on the
    // plot brings back the live span's.
    void statistics_of_a_zoomed_view()
    {
        ConsoleFixture console;
        std::atomic<bool> warmer{false};
        answer_te_warming(console, warmer);
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?"});
        auto* statistics = readout(*monitor, "te?")->findChild<QLabel*>("readout_statistics");
        QVERIFY(poll_round(*monitor, 1));
        // The second reading well past the zoomed view's end, whatever a pixel of it spans.
        const qint64 first_read_ms = *monitor->session().series("te?")->first_time_from(0);
        QVERIFY(QTest::qWaitFor([&] { return monitor->session().now_ms() > first_read_ms + 100; }));
        warmer = true;
        QVERIFY(poll_round(*monitor, 1));
        QVERIFY(QTest::qWaitFor(
            [&] { return statistics->text() == "min\u00a028.4  max\u00a029.9  mean\u00a029.15"; },
            5000));

        auto* plot = monitor->findChild<TrendPlot*>("trend_plot");
        const qint64 first_ms = *monitor->session().series("te?")->first_time_from(0);
        plot->zoom_to(first_ms - 10000, first_ms + 1); // the finest view, ending at it
        QCOMPARE(statistics->text(), "in view: min\u00a028.4  max\u00a028.4  mean\u00a028.40");
        plot->setFocus();
        QTest::keyClick(plot, Qt::Key_Escape);
        QVERIFY(!plot->zoomed());
        QCOMPARE(statistics->text(), "min\u00a028.4  max\u00a029.9  mean\u00a029.15");
    }

    // The lamp follows ld? while it is watched: on, off, or unknown with its reason; with ld?
    // not watched it says so.
    void laser_lamp_follows_ld_data()
    {
        QTest::addColumn<QByteArray>("answer"); // to ld?
        QTest::addColumn<bool>("port_gone");
        QTest::addColumn<QStringList>("watched");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        const QStringList with_ld{"ld?", "te?"};
        QTest::newRow("on") << QByteArray("ld\t1\r\n") << false << with_ld << "on"
                            << "LASER ON";
        QTest::newRow("off") << QByteArray("ld\t0\r\n") << false << with_ld << "off"
                             << "LASER OFF";
        QTest::newRow("no reply") << QByteArray() << false << with_ld << "unknown: no reply"
                                  << "LASER STATE UNKNOWN";
        QTest::newRow("port lost")
            << QByteArray("ld\t1\r\n") << true << with_ld << "unknown: port not available"
            << "LASER STATE UNKNOWN";
        QTest::newRow("not polled")
            << QByteArray("ld\t1\r\n") << false << QStringList{"te?"} << "unknown: not polled"
            << "LASER STATE UNKNOWN";
    }
    void laser_lamp_follows_ld()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, port_gone);
        QFETCH(QStringList, watched);
        QFETCH(QString, description);
        QFETCH(QString, shown);
        ConsoleFixture console;
        console.facility.answer = [&](const QByteArray& request) {
            return request == "ld?\r" ? answer : answer_by_name(request);
        };
        console.facility.on_open = [&](const QString&) {
            if (port_gone)
                throw SerialError(SerialError::Kind::NotFound, "gone");
        };
        MonitorWindow* monitor = open_monitor(console);
        QWidget* laser = lamp(*monitor);
        QVERIFY(laser);
        QCOMPARE(laser->accessibleDescription(), "unknown: no reading yet");
        watch_only(*monitor, watched);
        QVERIFY(poll_round(*monitor, port_gone ? 1 : watched.size()));
        QCOMPARE(laser->accessibleDescription(), description);
        QCOMPARE(laser->findChild<QLabel*>("laser_lamp_text")->text(), shown);
        // Never colour alone: a sign goes with on, and the reason with unknown.
        QCOMPARE(laser->findChild<QLabel*>("laser_lamp_icon")->isVisible(), description != "off");
        QCOMPARE(laser->findChild<QLabel*>("laser_lamp_reason")->text(),
                 description.section(": ", 1));
    }

    // Watched, state?'s two lines show beneath the lamp; unwatched, they go.
    void state_text_beneath_the_lamp()
    {
        ConsoleFixture console;
        console.facility.answer = [](const QByteArray& request) -> QByteArray {
            return request == "state?\r" ? "state\tstandby\r\nmode\tpulsed\r\n"
                                         : answer_by_name(request);
        };
        MonitorWindow* monitor = open_monitor(console);
        auto* state_text = lamp(*monitor)->findChild<QLabel*>("laser_state_text");
        QVERIFY(!state_text->isVisible());
        watch_only(*monitor, {"state?", "ld?"});
        QVERIFY(poll_round(*monitor, 2));
        QCOMPARE(lamp(*monitor)->accessibleDescription(), "on");
        QCOMPARE(state_text->text(), "state: standby   mode: pulsed");
        QVERIFY(state_text->isVisible());
        monitor->findChild<QCheckBox*>("watch state?")->click();
        QVERIFY(!state_text->isVisible());
    }

    // A value whose poll failed is greyed and marked "stale"; a fresh one is neither (when a value
    // grows too old is the view's, tested without a window). A state's statistics have no mean.
    void stale_values_greyed()
    {
        ConsoleFixture console;
        std::atomic<bool> failing{false};
        console.facility.answer = [&](const QByteArray& request) {
            return failing && request == "te?\r" ? QByteArray() : answer_by_name(request);
        };
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"ld?", "te?"});
        Readout* te = readout(*monitor, "te?");
        auto* value = te->findChild<QLabel*>("readout_value");
        auto* stale = te->findChild<QLabel*>("readout_stale");
        const auto is_stale = [&] {
            return stale->isVisible() && stale->text() == "stale" &&
                   value->property("stale").toBool();
        };
        QVERIFY(poll_round(*monitor, 2));
        QVERIFY(!is_stale());
        QCOMPARE(readout(*monitor, "ld?")->findChild<QLabel*>("readout_statistics")->text(),
                 "min\u00a01  max\u00a01");
        failing = true;
        QVERIFY(poll_round(*monitor, 2));
        QVERIFY(is_stale());
        QVERIFY(value->property("failed").toBool());
        QCOMPARE(te->findChild<QLabel*>("readout_value")->text(), "no reply");
    }

    // A readout carries a plain name over its query; a name the operator gives by a double
    // click is the one it carries the next time the program runs.
    void readout_name_kept()
    {
        QueryNames().rename("lht?", {});
        {
            ConsoleFixture console;
            MonitorWindow* monitor = open_monitor(console);
            QVERIFY(QTest::qWaitForWindowExposed(monitor));
            Readout* lht = readout(*monitor, "lht?");
            auto* name = lht->findChild<QLabel*>("readout_name");
            QCOMPARE(name->text(), "Head temperature");
            QCOMPARE(lht->findChild<QLabel*>("readout_query")->text(), "lht?");
            QTest::mouseDClick(name, Qt::LeftButton);
            auto* editor = lht->findChild<QLineEdit*>("readout_name_editor");
            QVERIFY(editor && editor->isVisible());
            QCOMPARE(editor->maxLength(), int(readout_name_length_max));
            editor->setText("Laser head");
            QTest::keyClick(editor, Qt::Key_Return);
            QCOMPARE(name->text(), "Laser head");
        }
        ConsoleFixture console;
        MonitorWindow* monitor = open_monitor(console);
        QCOMPARE(readout(*monitor, "lht?")->name(), "Laser head");
        QueryNames().rename("lht?", {});
    }

    // With the theme, values are at least 10 mm high at the screen's logical dpi, the lamp's
    // text larger still, and the window fits its screen.
    void readable_at_two_metres()
    {
        QVERIFY(apply_theme(*qApp, "quellwave"));
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        QVERIFY(poll_round(*monitor, 4));
        auto* value = readout(*monitor, "te?")->findChild<QLabel*>("readout_value");
        const double ten_mm = 10 / 25.4 * value->logicalDpiY();
        QVERIFY2(QFontInfo(value->font()).pixelSize() >= ten_mm,
                 qPrintable(QString::number(QFontInfo(value->font()).pixelSize())));
        auto* lamp_text = lamp(*monitor)->findChild<QLabel*>("laser_lamp_text");
        QVERIFY(QFontInfo(lamp_text->font()).pixelSize() > QFontInfo(value->font()).pixelSize());
        QVERIFY(lamp(*monitor)->y() < readout(*monitor, "te?")->mapTo(monitor, QPoint()).y());
        QVERIFY(monitor->screen()->availableGeometry().contains(monitor->frameGeometry()));
        qApp->setStyleSheet({});
    }

    // A log that cannot be written stops with the system's reason; polling goes on.
    void failed_log_told()
    {
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        console.reading_log_path = "/dev/full";
        MonitorWindow* monitor = open_monitor(console);
        monitor->findChild<QPushButton*>("start_button")->click();
        monitor->findChild<QPushButton*>("log_button")->click();
        QTRY_COMPARE(monitor->findChild<QLabel*>("log_status")->text(),
                     "Logging stopped: No space left on device: /dev/full. Polling goes on.");
        QVERIFY(monitor->session().polling());
    }

    // A reading past a limit shows a row in the alarm list, its readout says so in words and
    // colour, and the alarm stays until it has been both acknowledged and cleared, in either
    // order; Acknowledge all acknowledges every row.
    void alarm_list_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("acknowledged, then cleared") << QStringList{"acknowledge", "clear"};
        QTest::newRow("cleared, then acknowledged") << QStringList{"clear", "acknowledge"};
        QTest::newRow("acknowledge all, then cleared") << QStringList{"acknowledge all", "clear"};
    }
    void alarm_list()
    {
        QFETCH(QStringList, steps);
        ConsoleFixture console;
        std::atomic<bool> hot{true};
        console.facility.answer = [&](const QByteArray& request) -> QByteArray {
            if (request == "te?\r")
                return hot ? "te\t25.0\xb0"
                             "C\r\n"
                           : "te\t23.0\xb0"
                             "C\r\n";
            return answer_by_name(request);
        };
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?", "lht?"});
        AlarmSettings settings;
        settings.limits["te?"].high_alarm = 24;
        settings.limits["lht?"].high_warning = 30;
        monitor->apply_alarm_settings(settings);
        auto* table = monitor->findChild<QTableWidget*>("alarm_table");
        const auto cell = [&](int row, int column) { return table->item(row, column)->text(); };
        const auto state_of = [&](const QString& name) {
            for (int row = 0; row < table->rowCount(); ++row)
                if (cell(row, 1) == name)
                    return cell(row, 5);
            return QStringLiteral("gone");
        };
        QVERIFY(poll_round(*monitor, 2));

        QCOMPARE(table->rowCount(), 2);
        // The newest first: lht? was read after te?.
        QCOMPARE((QStringList{cell(1, 1), cell(1, 2), cell(1, 3), cell(1, 4), cell(1, 5)}),
                 (QStringList{"Set temperature", "25.0 \u00b0C", "above 24.0 \u00b0C high alarm",
                              "alarm", "active, unacknowledged"}));
        QCOMPARE(cell(0, 4), "warning");
        QVERIFY(QTime::fromString(cell(1, 0), "HH:mm:ss").isValid());
        Readout* te = readout(*monitor, "te?");
        QCOMPARE(te->accessibleDescription(), "alarm: above 24.0 \u00b0C high alarm; 25.0 \u00b0C");
        QCOMPARE(te->severity(), Severity::Alarm);
        QCOMPARE(te->findChild<QLabel*>("readout_severity")->text(), "alarm");
        QVERIFY(te->findChild<QLabel*>("readout_severity")->isVisibleTo(te));
        QCOMPARE(readout(*monitor, "lht?")->accessibleDescription(),
                 "warning: above 30.0 \u00b0C high warning; 31.5 \u00b0C");
        QVERIFY(monitor->session().sounding());
        // Both limits are lines across the plot's °C strip.
        const auto lines = monitor->findChild<TrendPlot*>("trend_plot")->limit_lines();
        QCOMPARE(lines.at("\u00b0C"),
                 (std::vector<PlotLimitLine>{{24, Severity::Alarm}, {30, Severity::Warning}}));

        const QString te_name = "Set temperature";
        bool acknowledged = false;
        bool cleared = false;
        for (const QString& step : steps) {
            if (step == "clear") {
                hot = false;
                QVERIFY(poll_round(*monitor, 2));
                QCOMPARE(te->severity(), Severity::Normal);
                QCOMPARE(te->accessibleDescription(), "23.0 \u00b0C");
                QVERIFY(!te->findChild<QLabel*>("readout_severity")->isVisibleTo(te));
                cleared = true;
            } else if (step == "acknowledge") {
                for (int row = 0; row < table->rowCount(); ++row)
                    if (cell(row, 1) == te_name)
                        table->selectRow(row);
                monitor->findChild<QPushButton*>("acknowledge_button")->click();
                acknowledged = true;
            } else {
                monitor->findChild<QPushButton*>("acknowledge_all_button")->click();
                QCOMPARE(state_of("Head temperature"), "active, acknowledged");
                acknowledged = true;
            }
            const QString expected = acknowledged && cleared ? "gone"
                                     : cleared               ? "cleared, unacknowledged"
                                                             : "active, acknowledged";
            QCOMPARE(state_of(te_name), expected);
        }
        QVERIFY(!monitor->findChild<QPushButton*>("acknowledge_button")->isEnabled());
        // Limits changed are drawn at once, before the next reading.
        settings.limits["te?"].high_alarm = 26;
        monitor->apply_alarm_settings(settings);
        QCOMPARE(monitor->findChild<TrendPlot*>("trend_plot")->limit_lines().at("\u00b0C").front(),
                 (PlotLimitLine{26, Severity::Alarm}));
    }

    // Silence stops the sound and acknowledges nothing; the event list tells it at the top.
    void silence_keeps_the_alarm()
    {
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?"});
        AlarmSettings settings;
        settings.limits["te?"].high_warning = 24;
        monitor->apply_alarm_settings(settings);
        auto* silence = monitor->findChild<QPushButton*>("silence_button");
        auto* alert = monitor->findChild<AlarmAlert*>();
        QVERIFY(!silence->isEnabled());
        QVERIFY(poll_round(*monitor, 1));
        QVERIFY(silence->isEnabled());
        // The beep repeats while the alarm sounds, and not from a closed window.
        QVERIFY(alert->sounding());
        monitor->close();
        QVERIFY(!alert->sounding());
        open_monitor(console);
        QVERIFY(alert->sounding());
        silence->click();
        QVERIFY(!alert->sounding());
        QVERIFY(!monitor->session().sounding());
        QVERIFY(!silence->isEnabled());
        auto* table = monitor->findChild<QTableWidget*>("alarm_table");
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 5)->text(), "active, unacknowledged");
        QVERIFY(monitor->findChild<QPushButton*>("acknowledge_all_button")->isEnabled());
        auto* events = monitor->findChild<QListWidget*>("event_list");
        QVERIFY(events->item(0)->text().endsWith("alarms silenced"));
        QVERIFY(events->item(1)->text().endsWith("polling stopped"));
        // The plot marks each at its time, oldest first, with its text on hover; its query and
        // text are those of the log, for Export data.
        QStringList marked;
        for (const PlotEvent& event : monitor->findChild<TrendPlot*>("trend_plot")->plot_events())
            marked.append(event.query + u'|' + event.text);
        QCOMPARE(
            marked,
            (QStringList{"|polling started, every 2 s",
                         "te?|warning raised: te? above 24.0 \u00b0C high warning; 25.0 \u00b0C",
                         "|polling stopped", "|alarms silenced"}));
    }

    // Events past the caps take the place of the oldest: the session keeps its record's
    // capacity, the list its 2000 newest, each whole, and the line above them still sums up.
    void events_kept_within_their_caps()
    {
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?"});
        monitor->findChild<QDoubleSpinBox*>("interval_box")->setValue(60);
        monitor->findChild<QPushButton*>("start_button")->click();
        // The list shows the newest 2000; the record's own cap is the session's (tested there).
        constexpr int shown = 2000;
        for (int i = 0; i < shown + 500; ++i)
            monitor->record_command("te=25", QStringLiteral("done %1").arg(i));
        auto* events = monitor->findChild<QListWidget*>("event_list");
        QCOMPARE(events->count(), shown);
        QVERIFY(events->item(0)->text().endsWith(
            QStringLiteral("sent te=25, reply: done %1").arg(shown + 499)));
        QVERIFY(events->item(shown - 1)->toolTip().endsWith(
            QStringLiteral("sent te=25, reply: done %1").arg(500)));
        QVERIFY(monitor->findChild<QLabel*>("event_summary")->text().startsWith("Nothing since "));
        monitor->findChild<QPushButton*>("stop_button")->click();
    }

    // After Start the focus goes to Stop, after Stop to Start, whether pressed with the mouse or
    // the keyboard: never to the Interval box beside them, where a stray key would change the
    // polls.
    void focus_goes_to_the_other_button_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("pressed with Space") << true;
    }
    void focus_goes_to_the_other_button()
    {
        QFETCH(bool, keyboard);
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?"});
        auto* interval = monitor->findChild<QDoubleSpinBox*>("interval_box");
        interval->setValue(60);
        auto* start = monitor->findChild<QPushButton*>("start_button");
        auto* stop = monitor->findChild<QPushButton*>("stop_button");
        const auto press = [keyboard](QPushButton* button) {
            if (keyboard) {
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Space);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        };
        for (int run = 0; run < 2; ++run) {
            press(start);
            QVERIFY(monitor->session().polling());
            QCOMPARE(monitor->focusWidget(), stop);
            QTest::keyClick(monitor->focusWidget(), Qt::Key_5);
            press(stop);
            QVERIFY(!monitor->session().polling());
            QCOMPARE(monitor->focusWidget(), start);
            QTest::keyClick(monitor->focusWidget(), Qt::Key_5);
            QCOMPARE(interval->value(), 60.0);
        }
    }

    // Every event is readable whole: wrapped within the list's width, the date and text in its
    // tooltip and accessible text. Above the lists, a line sums up what happened since the last
    // acknowledge.
    void events_readable_whole()
    {
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?", "lht?"});
        AlarmSettings settings;
        settings.limits["te?"].high_warning = 24;
        settings.limits["lht?"].high_alarm = 30;
        monitor->apply_alarm_settings(settings);
        QVERIFY(poll_round(*monitor, 2));
        auto* events = monitor->findChild<QListWidget*>("event_list");
        QCOMPARE(events->count(), 4);
        const EventRecord& record = monitor->session().events();
        const int margin = events->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        for (int row = 0; row < events->count(); ++row) {
            const QListWidgetItem* item = events->item(row);
            const Event& event = record.newest(row);
            QVERIFY(item->text().endsWith("  " + event.text));
            QCOMPARE(item->toolTip(), event.wall_time.toString(Qt::ISODate) + u' ' + event.text);
            QCOMPARE(item->data(Qt::AccessibleTextRole).toString(), item->text());
            const QRect shown = events->visualItemRect(item);
            QVERIFY(shown.right() <= events->viewport()->width());
            const QRect needed = events->fontMetrics().boundingRect(
                QRect(0, 0, shown.width() - 2 * margin, 10000), Qt::TextWordWrap, item->text());
            QVERIFY2(needed.height() <= shown.height(), qPrintable(item->text()));
        }
        // The alarm's text does not fit on one line of the list: it wraps.
        QVERIFY(events->visualItemRect(events->item(1)).height() >
                events->fontMetrics().height() * 3 / 2);

        auto* summary = monitor->findChild<QLabel*>("event_summary");
        const QString started = clock_time_text(record.newest(record.size() - 1).wall_time);
        QCOMPARE(summary->text(), "since " + started + ": 1 alarm, 1 warning");
        QVERIFY(summary->isVisible());
        monitor->findChild<QPushButton*>("acknowledge_all_button")->click();
        QCOMPARE(summary->text(), "Nothing since " + clock_time_text(record.newest(0).wall_time));
    }

    // The pair shows the actual value large, the set value beside it, the difference with its
    // sign and whether it has settled, with the time since the set value changed.
    void pair_readout_data()
    {
        QTest::addColumn<QByteArray>("actual"); // ldtemp?'s reply
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("description");
        QTest::newRow("below, out of tolerance")
            << QByteArray("ldtemp\t24.3\xb0"
                          "C\r\n")
            << "24.3"
            << "24.3 \u00b0C; set 25.0 \u00b0C; \u0394 \u22120.7 \u00b0C; settling";
        QTest::newRow("above, within tolerance")
            << QByteArray("ldtemp\t25.2\xb0"
                          "C\r\n")
            << "25.2"
            << "25.2 \u00b0C; set 25.0 \u00b0C; \u0394 +0.2 \u00b0C; settling";
        QTest::newRow("no reply") << QByteArray() << "\u2013"
                                  << "invalid: no value; set 25.0 \u00b0C";
    }
    void pair_readout()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QString, value);
        QFETCH(QString, description);
        ConsoleFixture console;
        console.facility.answer = [&](const QByteArray& request) {
            return request == "ldtemp?\r" ? actual : answer_by_name(request);
        };
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?", "ldtemp?"});
        QVERIFY(poll_round(*monitor, 2));
        QWidget* pair = nullptr;
        for (QWidget* widget : monitor->findChildren<QWidget*>())
            if (widget->accessibleName() == "Pair te? \u2192 ldtemp?")
                pair = widget;
        QVERIFY(pair);
        QVERIFY2(pair->accessibleDescription().startsWith(description),
                 qPrintable(pair->accessibleDescription()));
        QCOMPARE(pair->findChild<QLabel*>("readout_value")->text(), value);
        QCOMPARE(pair->findChild<QLabel*>("pair_set")->text(), "set 25.0 \u00b0C");
        if (!actual.isEmpty()) {
            // te? never changed while polled: only how long it held is known.
            QVERIFY(QRegularExpression("^settling, set unchanged for \\d+ s$")
                        .match(pair->findChild<QLabel*>("pair_condition")->text())
                        .hasMatch());
            // The set value is dashed over the actual one and steps, as a setting holds.
            std::map<QString, PlotTrace> traces;
            for (const PlotTrace& trace : monitor->findChild<TrendPlot*>()->plotted_traces())
                traces[trace.query] = trace;
            QVERIFY(traces["te?"].set_point && traces["te?"].steps);
            QVERIFY(!traces["ldtemp?"].set_point && !traces["ldtemp?"].steps);
        }
        QVERIFY(!pair->findChild<QLabel*>("readout_stale")->isVisibleTo(pair));
    }

    // What a pair comes to say over a night (a warning, out of tolerance for minutes, stale)
    // never widens it: the Monitor beside it would grow past the screen, as no window shrinks
    // back by itself.
    void pair_readout_keeps_its_width()
    {
        QVERIFY(apply_theme(*qApp, "quellwave"));
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet({}); });
        const Pair pair{QStringLiteral("te?"), QStringLiteral("ldtemp?")};
        PairState first;
        first.set = 25.0;
        first.actual = 25.7;
        first.difference = 0.7;
        first.unit = QStringLiteral("\u00b0C");
        first.condition = PairCondition::Settling;
        first.since_set_change = std::chrono::seconds(8);
        const QString name = QStringLiteral("Diode temperature");
        PairReadout readout({pair, name, first, QStringLiteral("25.7"), first.unit, false});
        QVERIFY(!readout.findChild<QLabel*>("readout_stale")->isVisibleTo(&readout));
        readout.QWidget::show();
        const int width = readout.minimumSizeHint().width();
        PairState later = first;
        later.condition = PairCondition::OutOfTolerance;
        later.since_set_change = std::chrono::hours(11) + std::chrono::minutes(59);
        later.set_change_seen = true;
        later.actual = 26.7;
        later.difference = 1.7;
        later.severity = Severity::Warning;
        readout.show({pair, name, later, QStringLiteral("25.7"), first.unit, true});
        // Older than current, its values are greyed and marked.
        QVERIFY(readout.findChild<QLabel*>("readout_stale")->isVisibleTo(&readout));
        QVERIFY(readout.findChild<QLabel*>("pair_set")->property("stale").toBool());
        QVERIFY(readout.accessibleDescription().endsWith("; stale"));
        QVERIFY2(readout.minimumSizeHint().width() <= width,
                 qPrintable(QString::number(readout.minimumSizeHint().width())));
    }

    // At 1104 px wide, with the theme, a pair's name stays clear of its key beside it, wrapped
    // where it is longer than the room there, and shown whole; it does not widen the window.
    void pair_title_clear_of_its_key_data()
    {
        QTest::addColumn<QString>("name"); // ldtemp?'s; empty: the plain one
        QTest::newRow("the plain name") << QString();
        QTest::newRow("longer than the room beside the key")
            << "Diode temperature at the TEC mount of the second head";
    }
    void pair_title_clear_of_its_key()
    {
        QFETCH(QString, name);
        QVERIFY(apply_theme(*qApp, "quellwave"));
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet({}); });
        if (!name.isEmpty())
            QueryNames().rename("ldtemp?", name);
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        QVERIFY(poll_round(*monitor, 4));
        // As narrow as it goes, down to the width the pair ran into its key at.
        monitor->resize(1104, monitor->height());
        QWidget* pair = nullptr;
        for (QWidget* widget : monitor->findChildren<QWidget*>())
            if (widget->accessibleName() == "Pair te? \u2192 ldtemp?")
                pair = widget;
        QVERIFY(pair);
        auto* title = pair->findChild<QLabel*>("readout_name");
        auto* key = pair->findChild<QLabel*>("readout_query");
        QTRY_COMPARE(monitor->width(), std::max(1104, monitor->minimumWidth()));
        QCOMPARE(title->text(), name.isEmpty() ? "Diode temperature" : name);
        // What it paints: the name, cut where it does not fit, whole in its tooltip.
        const QString painted = title->fontMetrics().elidedText(title->text(), Qt::ElideMiddle,
                                                                title->contentsRect().width());
        QCOMPARE(painted == title->text(), name.isEmpty());
        QCOMPARE(title->toolTip(), title->text());
        const QRect text = title->fontMetrics().boundingRect(painted);
        QVERIFY2(title->x() + text.width() + 4 <= key->x(),
                 qPrintable(QStringLiteral("%1 + %2 against %3")
                                .arg(title->x())
                                .arg(text.width())
                                .arg(key->x())));
    }

    // "Log to file…", "Save limits…" and "Load limits…" open in the folder of the last file
    // chosen in a dialog of theirs, and still do at the next run.
    void file_dialogs_open_in_the_last_folder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("night") && QDir(dir.path()).mkpath("setup"));
        {
            ConsoleFixture console;
            console.reading_log_path = dir.filePath("night/readings.csv");
            MonitorWindow* monitor = open_monitor(console);
            auto* log_button = monitor->findChild<QPushButton*>("log_button");
            log_button->click();
            QVERIFY(!console.reading_log_folder.isEmpty());
            QVERIFY(console.reading_log_folder != dir.filePath("night"));
            log_button->click();
            QCOMPARE(console.reading_log_folder, dir.filePath("night"));

            monitor->findChild<QPushButton*>("limits_button")->click();
            auto* limits = monitor->findChild<LimitsDialog*>("limits_dialog");
            limits->findChild<QPushButton*>("save_limits_button")->click();
            auto* chooser = limits->findChild<QFileDialog*>();
            QVERIFY(chooser);
            QVERIFY(chooser->directory() != QDir(dir.filePath("setup")));
            chooser->selectFile(dir.filePath("setup/limits.json"));
            static_cast<QDialog*>(chooser)->accept(); // as its Save button does
            QVERIFY(QFile::exists(dir.filePath("setup/limits.json")));
        }
        ConsoleFixture console;
        MonitorWindow* monitor = open_monitor(console);
        monitor->findChild<QPushButton*>("log_button")->click();
        QCOMPARE(console.reading_log_folder, dir.filePath("night"));
        monitor->findChild<QPushButton*>("limits_button")->click();
        auto* limits = monitor->findChild<LimitsDialog*>("limits_dialog");
        limits->findChild<QPushButton*>("load_limits_button")->click();
        auto* chooser = limits->findChild<QFileDialog*>();
        QVERIFY(chooser);
        QCOMPARE(chooser->directory(), QDir(dir.filePath("setup")));
        chooser->reject();
    }

    // A command sent from the main window while the Monitor polls is an event with its reply's
    // first line; sent while it does not, it is none.
    void commands_recorded_while_polling()
    {
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"te?"});
        monitor->findChild<QDoubleSpinBox*>("interval_box")->setValue(60);
        auto* events = monitor->findChild<QListWidget*>("event_list");
        console.send("version?");
        QCOMPARE(events->count(), 0);
        monitor->findChild<QPushButton*>("start_button")->click();
        console.send("lht?");
        monitor->findChild<QPushButton*>("stop_button")->click();
        QStringList texts;
        for (int row = 0; row < events->count(); ++row)
            texts.append(events->item(row)->text().section("  ", 1));
        QCOMPARE(texts, (QStringList{"polling stopped", "sent lht?, reply: lht 31.5\u00b0C",
                                     "polling started, every 60 s"}));
    }

    // "Limits…" sets each reading's limits and the pairs; they are kept for the next run, and
    // saved to and loaded from the limits file. Limits that cannot be used are told, not taken.
    void limits_dialog()
    {
        QTemporaryDir dir;
        {
            ConsoleFixture console;
            MonitorWindow* monitor = open_monitor(console);
            monitor->findChild<QPushButton*>("limits_button")->click();
            auto* dialog = monitor->findChild<LimitsDialog*>("limits_dialog");
            QVERIFY(dialog && dialog->isVisible());
            auto* limits = dialog->findChild<QTableWidget*>("limits_table");
            QStringList rows;
            for (int row = 0; row < limits->rowCount(); ++row)
                rows.append(limits->verticalHeaderItem(row)->text());
            QCOMPARE(rows, monitor->watched_queries());
            // Every column shows, with nothing to scroll to.
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QCOMPARE(limits->horizontalScrollBar()->maximum(), 0);
            const int ldtemp = int(rows.indexOf("ldtemp?"));
            for (const auto& [column, text] :
                 std::vector<std::pair<int, QString>>{{0, "15"}, {2, "28"}, {3, "27"}})
                limits->item(ldtemp, column)->setText(text);
            dialog->findChild<QPushButton*>("add_pair_button")->click();
            auto* pairs = dialog->findChild<QTableWidget*>("pairs_table");
            QCOMPARE(pairs->rowCount(), 2);
            pairs->item(1, 0)->setText("ts?");
            pairs->item(1, 1)->setText("lht?");

            // The high warning above the high alarm: told, and the dialog stays.
            QTest::keyClick(dialog, Qt::Key_Return);
            auto* status = dialog->findChild<QLabel*>("limits_status");
            QCOMPARE(status->text(), "ldtemp?: the high alarm 27 is below the high warning 28");
            QVERIFY(dialog->isVisible());
            QVERIFY(!dialog->save_file(dir.filePath("limits.json")));

            limits->item(ldtemp, 3)->setText("30");
            limits->item(ldtemp, 4)->setText("0.2");
            QVERIFY(dialog->save_file(dir.filePath("limits.json")));
            QTest::keyClick(dialog, Qt::Key_Return);
            QVERIFY(!dialog->isVisible());
        }
        ConsoleFixture console;
        MonitorWindow* monitor = open_monitor(console);
        Limits expected;
        expected.low_alarm = 15;
        expected.high_warning = 28;
        expected.high_alarm = 30;
        expected.deadband = 0.2;
        QCOMPARE(monitor->session().limits("ldtemp?"), expected);
        QCOMPARE(monitor->session().pairs().size(), std::size_t(2));
        QCOMPARE(monitor->session().pairs()[1].key(), "ts? \u2192 lht?");
        QCOMPARE(monitor->findChildren<PairReadout*>().size(), 2);

        // The file holds the same; loaded into a dialog, it shows them.
        const LimitsRead read = read_limits_file(dir.filePath("limits.json"));
        QVERIFY(read.settings);
        QCOMPARE(*read.settings, monitor->session().alarm_settings());
        monitor->apply_alarm_settings({});
        monitor->findChild<QPushButton*>("limits_button")->click();
        auto* dialog = monitor->findChild<LimitsDialog*>("limits_dialog");
        QVERIFY(dialog->load_file(dir.filePath("limits.json")));
        QCOMPARE(dialog->edited().settings, *read.settings);
        QFile broken(dir.filePath("broken.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("{") == 1);
        broken.close();
        QVERIFY(!dialog->load_file(broken.fileName()));
        QVERIFY(dialog->findChild<QLabel*>("limits_status")->text().startsWith(broken.fileName()));
#ifdef Q_OS_UNIX
        // A FIFO is told at once: the window's thread never waits for a writer.
        const QString fifo = dir.filePath("fifo.json");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!dialog->load_file(fifo));
        QCOMPARE(dialog->findChild<QLabel*>("limits_status")->text(),
                 fifo + " is not a limits file: it is not a regular file");
#endif
    }

    // Limits are offered for the readings that are values, not for a reply read as text.
    void limits_offered_for_values()
    {
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        MonitorWindow* monitor = open_monitor(console);
        watch_only(*monitor, {"version?", "te?"});
        QVERIFY(poll_round(*monitor, 2));
        monitor->findChild<QPushButton*>("limits_button")->click();
        auto* limits = monitor->findChild<QTableWidget*>("limits_table");
        QCOMPARE(limits->rowCount(), 1);
        QCOMPARE(limits->verticalHeaderItem(0)->text(), "te?");
    }

    // The operator's close asks first while the Monitor polls or logs, or while the laser is on
    // as far as the console knows, naming what will stop. The default answer and Escape keep it
    // open and polling; Close stops the polls and ends the log whole. With nothing under way, or
    // with only alarms waiting, it closes at once.
    void close_asks_while_polling_data()
    {
        QTest::addColumn<QString>("under_way");
        QTest::addColumn<QString>("answer"); // empty: no question
        QTest::addColumn<bool>("closes");
        const QString polling = QStringLiteral("polling and a log");
        QTest::newRow("Return") << polling << "Return" << false;
        QTest::newRow("Escape") << polling << "Escape" << false;
        QTest::newRow("Keep Open") << polling << "Keep Open" << false;
        QTest::newRow("Close") << polling << "Close" << true;
        QTest::newRow("the laser on, Close") << QStringLiteral("the laser on") << "Close" << true;
        QTest::newRow("an alarm waiting") << "an alarm" << QString() << true;
        QTest::newRow("nothing") << "nothing" << QString() << true;
    }
    void close_asks_while_polling()
    {
        QFETCH(QString, under_way);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QTemporaryDir dir;
        ConsoleFixture console;
        console.facility.answer = [](const QByteArray& request) -> QByteArray {
            return request == "ld=1\r" ? "done\r\n" : answer_by_name(request);
        };
        console.reading_log_path = dir.filePath("night.csv");
        MonitorWindow* monitor = open_monitor(console);
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        QString question;
        if (under_way == "polling and a log") {
            QVERIFY(poll_with_log(*monitor));
            question = "Polling and the log to " +
                       QDir::toNativeSeparators(console.reading_log_path) +
                       " will stop; the laser is ON.";
        } else if (under_way == "the laser on") {
            console.send("ld=1");
            question = "The laser is ON.";
        } else if (under_way == "an alarm") {
            watch_only(*monitor, {"te?"});
            AlarmSettings settings;
            settings.limits["te?"].high_alarm = 24;
            monitor->apply_alarm_settings(settings);
            QVERIFY(poll_round(*monitor, 1));
            QCOMPARE(monitor->session().alarms().size(), size_t(1));
        }

        close_as_operator(*monitor);
        QMessageBox* box = close_question_box(*monitor);
        QCOMPARE(box != nullptr, !answer.isEmpty());
        if (box) {
            QVERIFY(box->isVisible());
            QVERIFY(monitor->isVisible());
            QCOMPARE(box->text(), "Close the Monitor?");
            QCOMPARE(box->informativeText(), question);
            QCOMPARE(box->defaultButton()->text(), "Keep Open");
            QCOMPARE(box->escapeButton(), box->defaultButton());
            close_as_operator(*monitor); // a second close brings the same question forward
            QCOMPARE(monitor->findChildren<QMessageBox*>().size(), 1);
            answer_close_question(*box, answer);
            QTRY_VERIFY(!close_question_box(*monitor));
        }
        QCOMPARE(monitor->isVisible(), !closes);
        if (under_way != "polling and a log")
            return;
        QCOMPARE(monitor->session().polling(), !closes);
        QCOMPARE(monitor->session().logging(), !closes);
        if (closes)
            QVERIFY(log_ended_whole(console.reading_log_path));
    }

    // The operator's close of the main window asks the same while the Monitor polls; kept open,
    // both windows go on, and confirmed, the program's end stops the polls and ends the log whole.
    // The program's own close, the one a stop signal makes, asks nothing, also while the
    // operator's question is up.
    void console_close_asks_while_the_monitor_polls_data()
    {
        QTest::addColumn<bool>("by_operator");
        QTest::addColumn<QString>("then"); // the answer, or "stop signal"
        QTest::newRow("the operator's, kept open") << true << "Escape";
        QTest::newRow("the operator's, confirmed") << true << "Close";
        QTest::newRow("the operator's, then a stop signal's") << true << "stop signal";
        QTest::newRow("a stop signal's") << false << QString();
    }
    void console_close_asks_while_the_monitor_polls()
    {
        QFETCH(bool, by_operator);
        QFETCH(QString, then);
        QTemporaryDir dir;
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        console.reading_log_path = dir.filePath("night.csv");
        console.show();
        MonitorWindow* monitor = open_monitor(console);
        QVERIFY(poll_with_log(*monitor));

        // What main() does on SIGINT, SIGTERM and SIGHUP.
        const auto close_on_stop_signal = [&] { console.window->close(); };
        if (by_operator)
            close_as_operator(*console.window);
        else
            close_on_stop_signal();
        QMessageBox* box = close_question_box(*console.window);
        QCOMPARE(box != nullptr, by_operator);
        if (box) {
            QVERIFY(console.window->isVisible());
            QCOMPARE(box->text(), "Close the console?");
            QCOMPARE(box->informativeText(),
                     "Polling and the log to " +
                         QDir::toNativeSeparators(console.reading_log_path) +
                         " will stop; the laser is ON.");
            QCOMPARE(box->escapeButton(), box->defaultButton());
            if (then == "stop signal")
                close_on_stop_signal();
            else
                answer_close_question(*box, then);
        }
        const bool closes = then != "Escape";
        QCOMPARE(console.window->isVisible(), !closes);
        QCOMPARE(monitor->isVisible(), !closes);
        QCOMPARE(monitor->session().polling(), !closes);
        QVERIFY(!close_question_box(*monitor));
        if (closes)
            QVERIFY(log_ended_whole(console.reading_log_path));
    }

    // Ticked queries, interval, timing, span and the window's place and size are as the
    // operator left them the next time the Monitor opens.
    void settings_kept_between_openings()
    {
        const QRect placed(60, 40, 1150, 660);
        {
            ConsoleFixture console;
            MonitorWindow* monitor = open_monitor(console);
            watch_only(*monitor, {"te?", "f?", "cwl?"});
            monitor->findChild<QDoubleSpinBox*>("interval_box")->setValue(7.5);
            monitor->findChild<QDoubleSpinBox*>("reply_timeout_box")->setValue(0.65);
            monitor->findChild<QDoubleSpinBox*>("grace_box")->setValue(0.035);
            monitor->findChild<QComboBox*>("span_box")->setCurrentIndex(2);
            monitor->move(placed.topLeft());
            monitor->resize(placed.size());
            monitor->close();
        }
        ConsoleFixture console;
        MonitorWindow* monitor = open_monitor(console);
        QCOMPARE(monitor->watched_queries(), (QStringList{"te?", "f?", "cwl?"}));
        QCOMPARE(monitor->session().settings().queries, (QStringList{"te?", "f?", "cwl?"}));
        QCOMPARE(monitor->findChildren<Readout*>().size(), 3);
        QCOMPARE(monitor->findChild<QDoubleSpinBox*>("interval_box")->value(), 7.5);
        QCOMPARE(monitor->session().settings().interval, std::chrono::milliseconds(7500));
        QCOMPARE(monitor->findChild<QDoubleSpinBox*>("reply_timeout_box")->value(), 0.65);
        QCOMPARE(monitor->findChild<QDoubleSpinBox*>("grace_box")->value(), 0.035);
        QCOMPARE(monitor->findChild<QComboBox*>("span_box")->currentText(), "1 h");
        QCOMPARE(monitor->findChild<TrendPlot*>("trend_plot")->span(), std::chrono::hours(1));
        QCOMPARE(QRect(monitor->pos(), monitor->size()), placed);
    }

    // A number kept that its control would not take is left for the default, as one never kept
    // is, and so is a place that no screen has; read without a window.
    void kept_numbers_out_of_range_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("read"); // none: the default
        const QVariant none;
        QTest::newRow("interval") << "interval_s" << QVariant("7.5") << QVariant(7.5);
        QTest::newRow("interval nan") << "interval_s" << QVariant("nan") << none;
        QTest::newRow("interval inf") << "interval_s" << QVariant("inf") << none;
        QTest::newRow("interval -inf") << "interval_s" << QVariant("-inf") << none;
        QTest::newRow("interval below") << "interval_s" << QVariant(0.1) << none;
        QTest::newRow("interval above") << "interval_s" << QVariant(3600.5) << none;
        QTest::newRow("interval no number") << "interval_s" << QVariant("soon") << none;
        QTest::newRow("reply timeout") << "reply_timeout_s" << QVariant(0.65) << QVariant(0.65);
        QTest::newRow("reply timeout above") << "reply_timeout_s" << QVariant(9.5) << none;
        QTest::newRow("reply timeout nan") << "reply_timeout_s" << QVariant("nan") << none;
        QTest::newRow("grace") << "grace_s" << QVariant(0) << QVariant(0.0);
        QTest::newRow("grace negative") << "grace_s" << QVariant(-0.01) << none;
        QTest::newRow("grace above") << "grace_s" << QVariant(1.5) << none;
        QTest::newRow("span") << "span_s" << QVariant(3600) << QVariant(qint64(3600));
        QTest::newRow("span nan") << "span_s" << QVariant("nan") << none;
        QTest::newRow("span past any integer") << "span_s" << QVariant(1e300) << none;
        QTest::newRow("geometry") << "geometry" << QVariant(QRect(60, 40, 1150, 660))
                                  << QVariant(QRect(60, 40, 1150, 660));
        QTest::newRow("geometry far wide")
            << "geometry" << QVariant(QRect(0, 0, 2000000000, 600)) << none;
        QTest::newRow("geometry far off")
            << "geometry" << QVariant(QRect(-2147483000, 0, 1100, 650)) << none;
    }
    void kept_numbers_out_of_range()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, read);
        QSettings().setValue("monitor/" + key, stored);
        const KeptMonitorSettings kept = load_monitor_settings();
        QSettings().remove("monitor/" + key);
        const auto variant = [](const auto& value) {
            return value ? QVariant::fromValue(*value) : QVariant();
        };
        const std::map<QString, QVariant> loaded{{"interval_s", variant(kept.interval_s)},
                                                 {"reply_timeout_s", variant(kept.reply_timeout_s)},
                                                 {"grace_s", variant(kept.grace_s)},
                                                 {"span_s", variant(kept.span_s)},
                                                 {"geometry", variant(kept.geometry)}};
        QCOMPARE(loaded.at(key), read);
    }

    // A place kept on a screen no longer there, or a size larger than the screen has, opens
    // wholly on the screen there is.
    void kept_geometry_clamped_to_the_screen_data()
    {
        QTest::addColumn<QRect>("kept");
        QTest::newRow("right of the screen") << QRect(3000, 100, 1100, 650);
        QTest::newRow("above and left") << QRect(-2000, -900, 1100, 650);
        QTest::newRow("larger than the screen") << QRect(0, 0, 4000, 3000);
    }
    void kept_geometry_clamped_to_the_screen()
    {
        QFETCH(QRect, kept);
        KeptMonitorSettings settings;
        settings.geometry = kept;
        keep_monitor_settings(settings);
        ConsoleFixture console;
        MonitorWindow* monitor = open_monitor(console);
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        const QRect available = monitor->screen()->availableGeometry();
        QVERIFY2(available.contains(monitor->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(monitor->x())
                                .arg(monitor->y())
                                .arg(monitor->width())
                                .arg(monitor->height())));
        if (kept.width() <= available.width())
            QCOMPARE(monitor->size(), kept.size());
    }

private:
    SettingsSandbox settings_;
};

QTEST_MAIN(TestMonitorWindow)
#include "test_monitor_window.moc"
