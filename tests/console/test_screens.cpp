// The windows on the screen CTest chooses, named in TAVRO_TEST_SCREEN as WIDTHxHEIGHT@SCALE:
// a 2560 by 1440 screen scaled by 2, which Qt places windows on as 1280 by 720, and a 1024 by
// 768 screen, narrower than the main window's and the Commands window's intended widths.

#include "alarms/limits_file.h"
#include "console/theme.h"
#include "console/window_placement.h"
#include "monitor/monitor_window.h"
#include "monitor/readout.h"
#include "monitor/trend_plot.h"
#include "support/console_fixture.h"
#include "support/settings_sandbox.h"
#include "support/trace_capture.h"

#include <QAbstractSpinBox>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <map>

namespace {

QRect available_area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Every query of the catalogue answered as the controller does: texts, one of several lines,
// and values in four units.
QByteArray answer_every_query(const QByteArray& request)
{
    static const std::map<QByteArray, QByteArray> replies{
        {"version?", "version\tV11AEe"},
        {"EIGserial?", "EIGserial\tEIG-2104-0457"},
        {"LHserial?", "LHserial\tLH-2104-1183"},
        {"state?", "state\tstandby\r\nmode\tpulsed"},
        {"mState?", "mState\t0x10"},
        {"help?", "commands (firmware V11AEe):\r\n"
                  "queries: version? EIGserial? LHserial? state? mState? help?\r\n"
                  "         ld? te? ts? tl? tm? tune? f? ldtec? ldtemp? lht? cw? cwl?\r\n"
                  "settings: ld= te= ts= tl= tm= tune= f= cw= cwl=\r\n"
                  "actions: save load store"},
        {"ld?", "ld\t0"},
        {"te?", "te\t25.0\xb0"
                "C"},
        {"ts?", "ts\t35.0\xb0"
                "C"},
        {"tl?", "tl\t40.0\xb0"
                "C"},
        {"tm?", "tm\t30.0\xb0"
                "C"},
        {"tune?", "tune\t512"},
        {"f?", "f\t10000 Hz"},
        {"ldtec?", "ldtec\t22.1\xb0"
                   "C"},
        {"ldtemp?", "ldtemp\t24.8\xb0"
                    "C"},
        {"lht?", "lht\t29.2\xb0"
                 "C"},
        {"cw?", "cw\t0"},
        {"cwl?", "cwl\t50%"},
    };
    const auto reply = replies.find(request.chopped(1)); // its carriage return
    return reply == replies.end() ? QByteArray("invalid command!\r\n") : reply->second + "\r\n";
}

// Whether the widget shows whole: inside its parent, and that inside its own, up to the window.
bool shown_whole(const QWidget& widget)
{
    for (const QWidget* w = &widget; !w->isWindow(); w = w->parentWidget()) {
        if (!w->parentWidget()->rect().contains(w->geometry()))
            return false;
    }
    return true;
}

// The start of a window's span moved the shortest way inside the area.
int moved_inside(int intended, int length, int area_length)
{
    return std::max(0, std::min(intended, area_length - length));
}

} // namespace

class TestScreens : public QObject {
    Q_OBJECT

private:
    QSize physical_;
    double scale_ = 1;

private slots:
    void initTestCase()
    {
        const QRegularExpressionMatch screen =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@(\\d+)$"))
                .match(qEnvironmentVariable("TAVRO_TEST_SCREEN"));
        QVERIFY2(screen.hasMatch(), "TAVRO_TEST_SCREEN names no screen");
        physical_ = QSize(screen.captured(1).toInt(), screen.captured(2).toInt());
        scale_ = screen.captured(3).toDouble();
        // The platform took the screen and the scale it was given.
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), scale_);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), physical_ / scale_);
    }

    void main_window_on_the_screen()
    {
        TraceCapture trace;
        ConsoleFixture console;
        MainWindow& window = *console.window;
        // placement_geometry() still reckons in physical pixels: 1060 by 650, centred.
        QCOMPARE(
            trace.lines.at(2),
            QStringLiteral("width= %1  height= %2").arg(physical_.width()).arg(physical_.height()));
        const WindowGeometry geometry = window.placement_geometry();
        QCOMPARE(QSize(geometry.w, geometry.h), QSize(1060, 650));

        console.show();
        const QRect area = available_area();
        const QSize minimum = window.minimumSizeHint();
        const QSize intended = QSize(1060, 650) / scale_;
        // No smaller than its layout's minimum, no larger than the screen unless that minimum is.
        const QSize size = intended.boundedTo(area.size()).expandedTo(minimum);
        QCOMPARE(window.size(), size);
        // About its intended centre, then moved inside where need be.
        const QPoint start =
            QPoint(qRound(geometry.x0 / scale_), qRound(geometry.y0 / scale_)) +
            QPoint((intended.width() - size.width()) / 2, (intended.height() - size.height()) / 2);
        QCOMPARE(window.pos(), QPoint(moved_inside(start.x(), size.width(), area.width()),
                                      moved_inside(start.y(), size.height(), area.height())));
        QVERIFY(area.contains(window.frameGeometry()));
    }

    void other_windows_on_the_screen()
    {
        ConsoleFixture console;
        console.show();
        console.window->open_help_window();
        console.window->open_commands_window();
        console.window->open_about_window();
        console.window->open_monitor_window();
        for (const char* name :
             {"help_window", "commands_window", "about_window", "monitor_window"}) {
            auto* window = console.find<QWidget>(name);
            QVERIFY2(window && window->isVisible(), name);
            QVERIFY2(available_area().contains(window->frameGeometry()), name);
            QVERIFY2(window->width() >= window->minimumSizeHint().width(), name);
            QVERIFY2(window->height() >= window->minimumSizeHint().height(), name);
        }
        // The Commands window shows all of its text, its lines wrapped where the screen is narrow.
        auto* commands = console.find<QWidget>("commands_window")->findChild<QLabel*>("content");
        QVERIFY(commands->height() >= commands->heightForWidth(commands->width()));
    }

    // Every query watched and answered, ticked in a window made low: each control and readout of
    // the Monitor shows whole on the screen, and each strip of the plot is high enough to read,
    // the plot scrolling to them.
    void monitor_watching_every_query()
    {
        ConsoleFixture console;
        console.facility.answer = answer_every_query;
        console.show();
        console.window->open_monitor_window();
        MonitorWindow* monitor = console.window->monitor_window();
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        monitor->resize(monitor->width(), 300);
        const QList<QCheckBox*> boxes =
            monitor->findChildren<QCheckBox*>(QRegularExpression("^watch "));
        for (QCheckBox* box : boxes)
            box->setChecked(true);
        QSignalSpy taken(&monitor->session().schedule(), &PollSchedule::reading_taken);
        monitor->start_polling();
        QVERIFY(QTest::qWaitFor([&] { return taken.size() >= boxes.size(); }, 20000));
        monitor->stop_polling();
        // At the next tick the readouts show their statistics too: the highest they get.
        QVERIFY(QTest::qWaitFor([&] {
            for (const Readout* readout : monitor->findChildren<Readout*>())
                if (readout->query() == "te?")
                    return !readout->findChild<QLabel*>("readout_statistics")->text().isEmpty();
            return false;
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        const QRect area = available_area();
        QVERIFY(area.contains(monitor->frameGeometry()));
        QList<QWidget*> parts;
        for (QWidget* part : monitor->findChildren<QWidget*>()) {
            // Those hidden on purpose aside, such as a table's corner button without headers.
            if (part->isHidden())
                continue;
            if (qobject_cast<QAbstractButton*>(part) || qobject_cast<QAbstractSpinBox*>(part) ||
                qobject_cast<QComboBox*>(part) || qobject_cast<Readout*>(part))
                parts.append(part);
        }
        QCOMPARE(monitor->findChildren<Readout*>().size(), boxes.size());
        for (const QWidget* part : std::as_const(parts)) {
            const QString name = part->objectName() + " " + part->accessibleName();
            QVERIFY2(part->isVisible() && shown_whole(*part), qPrintable(name));
            QVERIFY2(area.contains(QRect(part->mapToGlobal(QPoint(0, 0)), part->size())),
                     qPrintable(name));
        }

        auto* plot = monitor->findChild<TrendPlot*>("trend_plot");
        QStringList units;
        for (const PlotStrip& strip : plot->lay_out()) {
            units.append(strip.unit);
            QVERIFY2(strip.area.height() >= strip_height_min, qPrintable(strip.unit));
        }
        for (const QString unit : {"", "\u00b0C", "Hz", "%"})
            QVERIFY2(units.contains(unit), qPrintable(unit));
        auto* scroller = monitor->findChild<QScrollArea*>("plot_scroller");
        QVERIFY(shown_whole(*scroller));
        QCOMPARE(scroller->verticalScrollBar()->maximum(),
                 std::max(0, plot->height() - scroller->viewport()->height()));
    }

    // With the theme's large lamp and values, the Monitor opens whole on the screen, the pairs
    // beside the lamp where the screen is wide enough for both, else beneath it.
    void monitor_with_the_theme_fits()
    {
        QVERIFY(apply_theme(*qApp, "quellwave"));
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        console.show();
        console.window->open_monitor_window();
        MonitorWindow* monitor = console.window->monitor_window();
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        monitor->start_polling();
        QVERIFY(QTest::qWaitFor([&] { return !monitor->session().events().empty(); }));
        monitor->stop_polling();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect area = available_area();
        QVERIFY2(area.contains(monitor->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(monitor->width()).arg(monitor->height())));
        for (const char* name : {"laser_lamp", "pair_readout", "alarm_list", "event_list"}) {
            auto* part = monitor->findChild<QWidget*>(name);
            QVERIFY2(part && part->isVisible() && shown_whole(*part), name);
        }
        auto* lamp = monitor->findChild<QWidget*>("laser_lamp");
        auto* pair = monitor->findChild<QWidget*>("pair_readout");
        const bool beside =
            lamp->minimumSizeHint().width() + pair->minimumSizeHint().width() + 40 < area.width();
        QCOMPARE(pair->mapTo(monitor, QPoint()).y() <
                     lamp->mapTo(monitor, QPoint()).y() + lamp->height(),
                 beside);
        qApp->setStyleSheet({});
    }

    // Whatever the Monitor comes to say over a night (the port lost, a log to a long path, an
    // alarm above everything), with the theme: it stays whole on the screen, its status lines
    // in their place, the plot's time axis within the window.
    void monitor_fits_in_every_state_data()
    {
        QTest::addColumn<bool>("port_lost");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<bool>("alarm");
        QTest::newRow("the port lost") << true << false << false;
        QTest::newRow("logging to a long path") << false << true << false;
        QTest::newRow("an alarm") << false << false << true;
        QTest::newRow("all at once") << true << true << true;
    }
    void monitor_fits_in_every_state()
    {
        QFETCH(bool, port_lost);
        QFETCH(bool, logging);
        QFETCH(bool, alarm);
        settings_.clear(); // the first run's Monitor
        QVERIFY(apply_theme(*qApp, "quellwave"));
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet({}); });
        QTemporaryDir dir;
        ConsoleFixture console;
        console.facility.answer = answer_by_name;
        std::atomic<bool> gone{false};
        console.facility.on_open = [&](const QString&) {
            if (gone)
                throw SerialError(SerialError::Kind::NotFound, "gone");
        };
        console.reading_log_path = dir.filePath(QString(150, u'n') + QStringLiteral(".csv"));
        console.show();
        console.window->open_monitor_window();
        MonitorWindow* monitor = console.window->monitor_window();
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        const QRect before = monitor->frameGeometry();
        if (alarm) {
            AlarmSettings settings;
            settings.limits["lht?"].high_alarm = 30;
            monitor->apply_alarm_settings(settings);
        }
        if (logging)
            monitor->log_to_file();
        monitor->start_polling();
        QVERIFY(QTest::qWaitFor([&] { return monitor->session().series("lht?") != nullptr; }));
        if (port_lost) {
            gone = true;
            auto* status = monitor->findChild<QLabel*>("poll_status");
            QVERIFY(QTest::qWaitFor([&] { return status->property("failed").toBool(); }, 10000));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        monitor->stop_polling();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        const QRect area = available_area();
        QVERIFY2(area.contains(monitor->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(monitor->width()).arg(monitor->height())));
        QCOMPARE(monitor->frameGeometry().width(), before.width());
        for (const char* name : {"laser_lamp", "pair_readout", "alarm_list", "event_list",
                                 "poll_status", "log_status", "trend_plot"}) {
            auto* part = monitor->findChild<QWidget*>(name);
            QVERIFY2(part && part->isVisible(), name);
            QVERIFY2(area.contains(QRect(part->mapToGlobal(QPoint(0, 0)), QSize(1, 1))), name);
        }
        QCOMPARE(monitor->findChild<QLabel*>("alarm_banner")->isVisible(), alarm);
        QCOMPARE(monitor->findChild<QLabel*>("log_status")->text().isEmpty(), !logging);
        for (Readout* readout : monitor->findChildren<Readout*>())
            QVERIFY2(shown_whole(*readout), qPrintable(readout->query()));
    }

private:
    SettingsSandbox settings_; // the Monitor keeps what the operator set
};

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
