// The windows on a 2560 by 1440 screen scaled by 2 (QT_SCALE_FACTOR=2, set by CTest): Qt places
// them on a 1280 by 720 screen of device-independent pixels, where the main window's layout
// needs more room than half of its 1060 by 650 physical pixels.

#include "support/console_fixture.h"
#include "support/trace_capture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class TestScaledScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->devicePixelRatio(), 2.0);
        QCOMPARE(screen->geometry(), QRect(0, 0, 1280, 720));
    }

    void main_window_on_the_screen()
    {
        TraceCapture trace;
        ConsoleFixture console;
        MainWindow& window = *console.window;
        // scaling() still reckons in physical pixels and centres 1060 by 650 on 2560 by 1440.
        QCOMPARE(trace.lines.at(2), QStringLiteral("width= 2560  height= 1440"));
        QCOMPARE(window.scaling(), (WindowGeometry{1060, 650, 750, 395}));

        console.show();
        const QSize minimum = window.minimumSizeHint();
        QVERIFY(minimum.width() > 530 && minimum.height() > 325); // half the intended size
        // Grown to its minimum, it is moved the shortest way back from (375, 198).
        QCOMPARE(window.size(), minimum);
        QCOMPARE(window.pos(), QPoint(std::min(375, 1280 - minimum.width()),
                                      std::min(198, 720 - minimum.height())));
        QVERIFY(QRect(0, 0, 1280, 720).contains(window.frameGeometry()));
    }

    void information_windows_on_the_screen()
    {
        ConsoleFixture console;
        console.show();
        console.window->open_help_window();
        console.window->open_commands_window();
        console.window->open_about_window();
        for (const char* name : {"help_window", "commands_window", "about_window"}) {
            auto* window = console.find<QWidget>(name);
            QVERIFY2(window && window->isVisible(), name);
            QVERIFY2(QRect(0, 0, 1280, 720).contains(window->frameGeometry()), name);
            QVERIFY2(window->width() >= window->minimumSizeHint().width(), name);
            QVERIFY2(window->height() >= window->minimumSizeHint().height(), name);
        }
        // About stands at its intended place, 600 by 600 physical pixels.
        QCOMPARE(console.find<QWidget>("about_window")->geometry(), QRect(920, 198, 300, 300));
    }
};

QTEST_MAIN(TestScaledScreen)
#include "test_scaled_screen.moc"
