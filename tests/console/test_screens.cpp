// The windows on the screen CTest chooses, named in TAVRO_TEST_SCREEN as WIDTHxHEIGHT@SCALE:
// a 2560 by 1440 screen scaled by 2, which Qt places windows on as 1280 by 720, and a 1024 by
// 768 screen, narrower than the main window's and the Commands window's intended widths.

#include "console/window_placement.h"
#include "support/console_fixture.h"
#include "support/trace_capture.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace {

QRect available_area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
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
        // scaling() still reckons in physical pixels: 1060 by 650, centred.
        QCOMPARE(
            trace.lines.at(2),
            QStringLiteral("width= %1  height= %2").arg(physical_.width()).arg(physical_.height()));
        const WindowGeometry geometry = window.scaling();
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
};

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
