// The main window: start values, geometry, the Received pane and its display modes, the keys,
// and Update Ports.

#include "console/geometry.h"
#include "support/console_fixture.h"
#include "support/trace_capture.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

class TestConsole : public QObject {
    Q_OBJECT

private slots:
    void start_values()
    {
        TraceCapture trace;
        ConsoleFixture console({"/dev/fake0", "/dev/fake1"});
        MainWindow& window = *console.window;
        QCOMPARE(window.windowTitle(), QStringLiteral("TAVRO serial console - V5.0"));
        QCOMPARE(window.selected_option(), QStringLiteral("/dev/fake0"));
        QCOMPARE(window.debug(), 0);
        QCOMPARE(window.display_mode(), 0);
        QCOMPARE(window.timeout_var(), 1.0);
        QCOMPARE(window.wait_var(), 0.1);
        QVERIFY(!window.recall().cursor());
        QVERIFY(window.recall().entries().isEmpty());
        QCOMPARE(console.find<QLabel>("description")->text(), QStringLiteral("Received\nadded"));
        QCOMPARE(console.find<QLabel>("l_scale")->text(), QStringLiteral("timeout 1s"));
        QCOMPARE(console.find<QLabel>("l_wscale")->text(), QStringLiteral("wait 0.1s"));
        for (const char* name : {"l_scale", "scale", "l_wscale", "wscale"})
            QVERIFY2(!console.find<QWidget>(name)->isEnabled(), name);
        for (const char* name : {"console_text", "text_port", "text_fw", "text_cmd_history"}) {
            QVERIFY2(console.pane(name)->toPlainText().isEmpty(), name);
            QVERIFY2(!console.pane(name)->isReadOnly(), name);
        }
        for (const char* name :
             {"portmenu", "checkbutton1", "checkbutton2", "b_clear_r", "b_clear_t", "b_save"})
            QVERIFY2(!(console.find<QWidget>(name)->focusPolicy() & Qt::TabFocus), name);
        QVERIFY(trace.lines.first().startsWith("color depth="));
    }

    void geometry_on_a_small_screen()
    {
        TraceCapture trace;
        ScreenMetrics screen;
        screen.width = 1280;
        screen.height = 720;
        QCOMPARE(scaling(screen, false), (WindowGeometry{1060, 650, 110, 35}));
        QCOMPARE(scaling(screen, true), (WindowGeometry{1360, 850, -40, -65}));
        screen.width = 1279; // halves truncated toward zero, also below zero
        screen.height = 849;
        QCOMPARE(scaling(screen, true), (WindowGeometry{1360, 850, -40, 0}));
        QCOMPARE(trace.lines.mid(0, 5),
                 (QStringList{"color depth=24 (truecolor)", "pixels per inch=96",
                              "width= 1280  height= 720", "win_dpi / 72 : 1.3333333333333333",
                              "scaling: 1.3333333333333333"}));
    }

    void window_placed_on_the_screen()
    {
        ConsoleFixture console;
        console.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(console.window.get()));
        QCOMPARE(console.window->geometry(), QRect(110, 35, 1060, 650));
    }

    void logo()
    {
        QCOMPARE(logo_size(false), QSize(102, 23));
        QCOMPARE(logo_size(true), QSize(136, 30));
        ConsoleFixture console;
        const QLabel* logo = console.find<QLabel>("logo");
        QCOMPARE(logo->pixmap().size(), QSize(102, 23));
    }

    void display_modes()
    {
        TraceCapture trace;
        ConsoleFixture console;
        MainWindow& window = *console.window;
        window.display_output(0, "T");
        QCOMPARE(console.received(), QStringLiteral("T\n"));
        window.display_output(0, "U");
        QCOMPARE(console.received(), QStringLiteral("U\nT\n"));
        window.display_output(1, "V\n");
        QCOMPARE(console.received(), QStringLiteral("V\n"));
        window.display_output(1, "W");
        QCOMPARE(console.received(), QStringLiteral("W"));
        window.display_output(0, "X"); // back to adding: the present text stays below
        QCOMPARE(console.received(), QStringLiteral("X\nW"));
        window.display_output(2, "ignored");
        QCOMPARE(console.received(), QStringLiteral("X\nW"));
        QCOMPARE(trace.lines.mid(trace.lines.size() - 2),
                 (QStringList{"text: X", "text: ignored"}));
        window.clear_window_r();
        QCOMPARE(console.received(), QString());
    }

    void display_mode_label_follows_the_check_box()
    {
        ConsoleFixture console;
        auto* clear = console.find<QCheckBox>("checkbutton2");
        auto* label = console.find<QLabel>("description");
        console.window->display_output(0, "old");
        clear->click();
        QCOMPARE(console.window->display_mode(), 1);
        QCOMPARE(label->text(), QStringLiteral("Received\noverriden"));
        QCOMPARE(console.received(), QStringLiteral("old\n")); // unchanged by the switch
        clear->click();
        QCOMPARE(label->text(), QStringLiteral("Received\nadded"));
    }

    void adding_keeps_the_operators_place()
    {
        ConsoleFixture console;
        console.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(console.window.get()));
        for (int i = 0; i < 200; ++i)
            console.window->display_output(0, QString::number(i));
        QScrollBar* bar = console.pane("console_text")->verticalScrollBar();
        QCOMPARE(bar->value(), 0); // at the top, the newest stays in view
        bar->setValue(100);
        const QString first_visible =
            console.pane("console_text")->cursorForPosition(QPoint(5, 5)).block().text();
        console.window->display_output(0, "new\nlines");
        QCOMPARE(console.pane("console_text")->cursorForPosition(QPoint(5, 5)).block().text(),
                 first_visible);
    }

    // Return, Up and Down reach their handlers from anywhere in the main window.
    void keys_act_anywhere_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("entry") << "e_command";
        QTest::newRow("button") << "b_update";
        QTest::newRow("Received pane") << "console_text";
        QTest::newRow("Transmitted pane") << "text_cmd_history";
    }

    void keys_act_anywhere()
    {
        QFETCH(QString, focus);
        ConsoleFixture console(QStringList{});
        console.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(console.window.get()));
        auto* target = console.find<QWidget>(focus.toLatin1().constData());
        console.entry()->setText("ld=1");
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // The send cycle ran: the input was recorded and, with no port, refused with Error 5.
        QCOMPARE(console.pane("text_cmd_history")->toPlainText(), QStringLiteral("ld=1\n"));
        QCOMPARE(console.received(), QStringLiteral("Error 5: no ports found \n\n"));
        QVERIFY(console.pane("console_text")->toPlainText().count(u'\n') == 2); // no line typed

        target->setFocus();
        QTest::keyClick(target, Qt::Key_Up);
        QCOMPARE(console.entry()->text(), QStringLiteral("ld=1"));
        QVERIFY(console.entry()->hasFocus());
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Down);
        QCOMPARE(console.entry()->text(), QString());
        QVERIFY(console.entry()->hasFocus());
        QTest::keyClick(console.entry(), Qt::Key_Enter); // the keypad's Enter sends as well
        QCOMPARE(console.pane("text_cmd_history")->toPlainText(), QStringLiteral("-\nld=1\n"));
    }

    void update_ports_data()
    {
        QTest::addColumn<QStringList>("later_ports");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("ports present: the last is selected")
            << QStringList{"/dev/a", "/dev/b", "/dev/c"} << false
            << QStringList{"/dev/a", "/dev/b", "/dev/c"} << "/dev/c"
            << "COM port list updated \n\n";
        QTest::newRow("none: selector untouched")
            << QStringList{} << false << QStringList{"/dev/x", "/dev/y"} << "/dev/y"
            << "Error 1: no COM ports found \n\n";
        QTest::newRow("listing fails: one message, selector untouched")
            << QStringList{} << true << QStringList{"/dev/x", "/dev/y"} << "/dev/y"
            << "Error while trying to retrieve COM port list: no bus\n";
    }

    void update_ports()
    {
        QFETCH(QStringList, later_ports);
        QFETCH(bool, fails);
        QFETCH(QStringList, choices);
        QFETCH(QString, selected);
        QFETCH(QString, message);
        ConsoleFixture console({"/dev/x", "/dev/y"});
        auto* portmenu = console.find<QComboBox>("portmenu");
        portmenu->setCurrentIndex(1);
        console.facility.ports = later_ports;
        if (fails)
            console.facility.list_failure = SerialError(SerialError::Kind::Other, "no bus");
        console.find<QPushButton>("b_send")->setFocus();
        console.find<QPushButton>("b_update")->click();
        QStringList shown;
        for (int i = 0; i < portmenu->count(); ++i)
            shown.append(portmenu->itemText(i));
        QCOMPARE(shown, choices);
        QCOMPARE(console.window->selected_option(), selected);
        QCOMPARE(console.received(), message);
    }

    void start_with_a_failed_listing()
    {
        FakeFacility facility;
        facility.list_failure = SerialError(SerialError::Kind::Other, "no bus");
        ConsoleServices services;
        services.facility = &facility;
        MainWindow window(false, services);
        QCOMPARE(window.selected_option(), QString());
        QCOMPARE(window.findChild<QPlainTextEdit*>("console_text")->toPlainText(),
                 QStringLiteral("Error while trying to retrieve COM port list: no bus\n"));
    }
};

QTEST_MAIN(TestConsole)
#include "test_console.moc"
