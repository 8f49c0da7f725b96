// The main window: start values, geometry, the Received pane and its display modes, the keys,
// Update Ports, and the question its close asks while the laser is on.

#include "base/messages.h"
#include "console/layout_helpers.h"
#include "console/port_selector.h"
#include "console/settings_home.h"
#include "console/theme.h"
#include "monitor/kept_settings.h"
#include "placement/geometry.h"
#include "support/console_fixture.h"
#include "support/settings_sandbox.h"
#include "support/trace_capture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QSizeGrip>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The console's theme, put on for one test when asked and taken off again. The program applies
// it before the window is built; the other tests run without it.
class Theme {
public:
    explicit Theme(bool on)
        : style_(QApplication::style()->name())
        , font_(QApplication::font())
        , palette_(QApplication::palette())
    {
        if (on && !apply_theme(*qApp, console_theme))
            qFatal("theme not built in");
    }
    ~Theme()
    {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(style_);
        QApplication::setFont(font_);
        QApplication::setPalette(palette_);
    }
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

private:
    QString style_;
    QFont font_;
    QPalette palette_;
};

void add_theme_rows()
{
    QTest::addColumn<bool>("themed");
    QTest::newRow("without the theme") << false;
    QTest::newRow("with the theme") << true;
}

// The height that shows a number of lines: the lines at the font's line spacing, rounded up to
// whole pixels as a text line is, and the frame, which holds the document margin above and
// below them and the pixel below the text that QPlainTextEdit counts as not shown.
int line_spacing(const QPlainTextEdit& pane)
{
    return qCeil(QFontMetricsF(pane.font()).lineSpacing());
}

int height_of_lines(const QPlainTextEdit& pane, int lines)
{
    const int frame = 2 * qCeil(pane.document()->documentMargin()) + 1 + 2 * pane.frameWidth();
    return line_spacing(pane) * lines + frame;
}

} // namespace

class TestConsole : public QObject {
    Q_OBJECT

private slots:
    void start_values()
    {
        TraceCapture trace;
        ConsoleFixture console({"/dev/fake0", "/dev/fake1"});
        MainWindow& window = *console.window;
        QCOMPARE(window.windowTitle(), QStringLiteral("TAVRO serial console - V5.0"));
        QCOMPARE(window.selected_port(), QStringLiteral("/dev/fake0"));
        QVERIFY(!window.debug());
        QCOMPARE(window.display_mode(), DisplayMode::Add);
        QCOMPARE(window.timeout_s(), 1.0);
        QCOMPARE(window.wait_s(), 0.1);
        QVERIFY(!window.recall().cursor());
        QVERIFY(window.recall().entries().isEmpty());
        QCOMPARE(console.find<QLabel>("display_mode_label")->text(),
                 QStringLiteral("Received\nadded"));
        QCOMPARE(console.find<QLabel>("timeout_label")->text(), QStringLiteral("timeout 1s"));
        QCOMPARE(console.find<QLabel>("wait_label")->text(), QStringLiteral("wait 0.1s"));
        for (const char* name : {"timeout_label", "timeout_slider", "wait_label", "wait_slider"})
            QVERIFY2(!console.find<QWidget>(name)->isEnabled(), name);
        for (const char* name :
             {"received_pane", "port_properties_pane", "firmware_pane", "transmitted_pane"}) {
            QVERIFY2(console.pane(name)->toPlainText().isEmpty(), name);
            QVERIFY2(!console.pane(name)->isReadOnly(), name);
        }
        for (const char* name :
             {"port_selector", "debug_check_box", "clear_check_box", "clear_received_button",
              "clear_transmitted_button", "save_button"})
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

    void window_placed_on_the_screen_data()
    {
        QTest::addColumn<bool>("dpi_aware");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("small geometry: as centred") << false << QRect(110, 35, 1060, 650);
        // 1360 by 850 at (-40, -65) would hide the top and the right edge.
        QTest::newRow("large geometry: shrunk to the screen") << true << QRect(0, 0, 1280, 720);
    }

    void window_placed_on_the_screen()
    {
        QFETCH(bool, dpi_aware);
        QFETCH(QRect, geometry);
        ConsoleFixture console({"/dev/fake0"}, dpi_aware);
        console.show();
        QCOMPARE(console.window->geometry(), geometry);
    }

    // The main window fits a screen 1024 pixels wide with room for a window frame, and its
    // command entry still shows 35 characters at the intended width of 1060.
    void fits_a_narrow_screen_data() { add_theme_rows(); }

    void fits_a_narrow_screen()
    {
        QFETCH(bool, themed);
        Theme theme(themed);
        ConsoleFixture console;
        console.show();
        QVERIFY(console.window->minimumSizeHint().width() <= 1024 - 32);
        QCOMPARE(console.window->width(), 1060);
        QVERIFY(console.entry()->width() >= char_width(*console.entry(), 35));
    }

    // The theme's sheet goes on before the controls are made; they are placed, coloured and
    // lettered as when it came once they were built.
    void controls_alike_with_the_sheet_before_or_after()
    {
        const auto controls = [](bool sheet_first) {
            Theme theme(false); // puts the application back as it was
            apply_theme_text(*qApp, console_theme);
            if (sheet_first)
                apply_theme_sheet(*qApp, console_theme);
            ConsoleFixture console;
            if (!sheet_first)
                apply_theme_sheet(*qApp, console_theme);
            console.show();
            QStringList shown;
            for (const QWidget* widget : console.window->findChildren<QWidget*>()) {
                if (widget->objectName().isEmpty() || !widget->isVisible())
                    continue;
                const QRect placed(widget->mapTo(console.window.get(), QPoint()), widget->size());
                const QPalette& palette = widget->palette();
                shown.append(QStringLiteral("%1 %2,%3 %4x%5 %6 %7 %8 %9")
                                 .arg(widget->objectName())
                                 .arg(placed.x())
                                 .arg(placed.y())
                                 .arg(placed.width())
                                 .arg(placed.height())
                                 .arg(palette.color(QPalette::Window).name(),
                                      palette.color(QPalette::Base).name(),
                                      palette.color(QPalette::Disabled, QPalette::Text).name(),
                                      widget->font().toString()));
            }
            shown.sort();
            return shown;
        };
        const QStringList sheet_first = controls(true);
        QVERIFY(sheet_first.size() > 20);
        QCOMPARE(sheet_first, controls(false));
    }

    // The side panes are as high as the layout table says, in the font they show, and the
    // Transmitted pane takes the rest of the column.
    void side_panes_data() { add_theme_rows(); }

    void side_panes()
    {
        QFETCH(bool, themed);
        Theme theme(themed);
        ConsoleFixture console;
        console.show();
        if (themed) // the theme's font, set when the panes were polished
            QCOMPARE(console.pane("firmware_pane")->font().pointSizeF(), 10.0);

        for (const auto& [name, lines] :
             {std::pair("port_properties_pane", 4), std::pair("firmware_pane", 3)}) {
            QPlainTextEdit* pane = console.pane(name);
            QCOMPARE(pane->height(), height_of_lines(*pane, lines));
            // Exactly that many lines show: one more needs scrolling.
            pane->setPlainText(QStringList(lines, QStringLiteral("x")).join(u'\n'));
            QVERIFY2(pane->verticalScrollBar()->maximum() == 0, name);
            pane->appendPlainText(QStringLiteral("x"));
            QVERIFY2(pane->verticalScrollBar()->maximum() > 0, name);
        }

        QPlainTextEdit* transmitted = console.pane("transmitted_pane");
        QVERIFY(transmitted->height() >= height_of_lines(*transmitted, 9));
        QCOMPARE(transmitted->minimumSizeHint().height(), height_of_lines(*transmitted, 9));
        const int height = transmitted->height();
        console.window->resize(console.window->width(), console.window->height() + 100);
        QTRY_COMPARE(transmitted->height(), height + 100);
    }

    void transmitted_pane_scrolls()
    {
        ConsoleFixture console;
        console.show();
        QPlainTextEdit* pane = console.pane("transmitted_pane");
        pane->setPlainText(QStringLiteral("ld?"));
        QCoreApplication::processEvents();
        QVERIFY(!pane->verticalScrollBar()->isVisible());
        const int shown =
            int(pane->viewport()->height() / QFontMetricsF(pane->font()).lineSpacing());
        pane->setPlainText(QStringList(shown + 1, QStringLiteral("ld?")).join(u'\n'));
        QTRY_VERIFY(pane->verticalScrollBar()->isVisible());
    }

    // A word longer than a line is broken, never hidden behind a horizontal scroll bar.
    void long_words_wrap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("length");
        QTest::newRow("Transmitted: a 32-character Debug input") << "transmitted_pane" << 32;
        QTest::newRow("port properties") << "port_properties_pane" << 40;
        QTest::newRow("firmware") << "firmware_pane" << 40;
        QTest::newRow("Received: a long reply token") << "received_pane" << 400;
    }

    void long_words_wrap()
    {
        QFETCH(QString, name);
        QFETCH(int, length);
        ConsoleFixture console;
        console.show();
        QPlainTextEdit* pane = console.pane(name.toLatin1().constData());
        QCOMPARE(pane->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        pane->setPlainText(QString(length, u'W'));
        QCoreApplication::processEvents();
        QVERIFY(pane->document()->firstBlock().layout()->lineCount() > 1);
        QCOMPARE(pane->horizontalScrollBar()->maximum(), 0);
    }

    // What a screen reader says for each control and pane.
    void accessible_names_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("port selector") << "port_selector"
                                       << "Serial port";
        QTest::newRow("command entry") << "command_entry"
                                       << "Command";
        QTest::newRow("timeout slider") << "timeout_slider"
                                        << "Read timeout";
        QTest::newRow("wait slider") << "wait_slider"
                                     << "Wait before reading";
        QTest::newRow("Received pane") << "received_pane"
                                       << "Received";
        QTest::newRow("port properties pane") << "port_properties_pane"
                                              << "Port properties";
        QTest::newRow("firmware pane") << "firmware_pane"
                                       << "Firmware";
        QTest::newRow("Transmitted pane") << "transmitted_pane"
                                          << "Transmitted";
        QTest::newRow("logo") << "logo"
                              << "Quellwave logo";
        QTest::newRow("size grip") << "size_grip"
                                   << "Resize window";
        // Buttons and check boxes are known by their visible text.
        QTest::newRow("Update Ports") << "update_ports_button"
                                      << "Update\n Ports";
        QTest::newRow("Send") << "send_button"
                              << "Send";
        QTest::newRow("Debug") << "debug_check_box"
                               << "Debug";
        QTest::newRow("Clear check box") << "clear_check_box"
                                         << "Clear";
        QTest::newRow("Clear Received") << "clear_received_button"
                                        << "Clear\nReceived";
        QTest::newRow("Clear Transmitted") << "clear_transmitted_button"
                                           << "Clear\nTransmitted";
        QTest::newRow("Save Received") << "save_button"
                                       << "Save\nReceived";
    }

    void accessible_names()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        ConsoleFixture console;
        auto* widget = console.find<QWidget>(control.toLatin1().constData());
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
#ifdef Q_OS_UNIX
        // Here Qt gives a drop-down list's selection as its name (screen readers name it by
        // relations); Windows gets the accessible name.
        if (qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(widget->accessibleName(), name);
            return;
        }
#endif
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    // No control or pane, of those there are now or any added later, goes without a name.
    void every_control_is_named()
    {
        ConsoleFixture console;
        int controls = 0;
        for (QWidget* widget : console.window->findChildren<QWidget*>()) {
            const bool is_control =
                qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
                qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QSizeGrip*>(widget) ||
                (qobject_cast<QLabel*>(widget) && qobject_cast<QLabel*>(widget)->text().isEmpty());
            // Unnamed parts (scroll bars) and Qt's own (the menu bar's extension button) speak
            // through their owners.
            if (!is_control || widget->objectName().isEmpty() ||
                widget->objectName().startsWith(QStringLiteral("qt_")))
                continue;
            ++controls;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(widget->objectName()));
        }
        QCOMPARE(controls, 17);
    }

    // Every button, check box and slider, the information windows' Close buttons included,
    // explains itself in a short tooltip that starts with the name it goes by.
    void tooltips()
    {
        ConsoleFixture console;
        console.show();
        console.window->open_help_window();
        console.window->open_commands_window();
        console.window->open_about_window();
        QList<QWidget*> controls;
        for (QAbstractButton* button : console.window->findChildren<QAbstractButton*>())
            if (!button->objectName().startsWith(QStringLiteral("qt_"))) // the menu bar's own
                controls.append(button);
        for (QAbstractSlider* slider : console.window->findChildren<QAbstractSlider*>())
            if (!qobject_cast<QScrollBar*>(slider))
                controls.append(slider);
        QCOMPARE(controls.size(), 5 + 2 + 2 + 3); // buttons, check boxes, sliders, Close buttons
        QSet<QString> tips;
        for (QWidget* control : std::as_const(controls)) {
            const QString tip = control->toolTip();
            const QByteArray name = control->objectName().toLatin1();
            QVERIFY2(!tip.isEmpty() && tip.size() <= 70 && !tip.contains(u'\n'), name);
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                QVERIFY2(tip.startsWith(button->text().simplified() + QStringLiteral(": ")), name);
            else // a slider: named by its label's word
                QVERIFY2(tip.startsWith(QStringLiteral("Timeout: ")) ||
                             tip.startsWith(QStringLiteral("Wait: ")),
                         name);
            tips.insert(tip);
        }
        QCOMPARE(tips.size(), 5 + 2 + 2 + 1); // each its own text; the Close buttons share one
        QCOMPARE(console.find<QWidget>("clear_check_box")->toolTip(),
                 QStringLiteral("Clear: new replies replace the Received pane"));
        QCOMPARE(console.find<QWidget>("debug_check_box")->toolTip(),
                 QStringLiteral("Debug: send any input; unlocks the timeout and wait sliders"));
        auto* about = console.find<QWidget>("about_window")->findChild<QWidget*>("content");
        QCOMPARE(QAccessible::queryAccessibleInterface(about)->text(QAccessible::Name),
                 QStringLiteral("About text"));
    }

    void logo()
    {
        QCOMPARE(logo_size(false), QSize(102, 23));
        QCOMPARE(logo_size(true), QSize(136, 30));
        ConsoleFixture console;
        const QLabel* logo = console.find<QLabel>("logo");
        QCOMPARE(logo->size(), QSize(102, 23));
        // Read from the event loop, once the window is up.
        QTRY_COMPARE(logo->pixmap().size(), QSize(102, 23));
    }

    void display_modes()
    {
        TraceCapture trace;
        ConsoleFixture console;
        MainWindow& window = *console.window;
        window.display_output(DisplayMode::Add, "T");
        QCOMPARE(console.received(), QStringLiteral("T\n"));
        window.display_output(DisplayMode::Add, "U");
        QCOMPARE(console.received(), QStringLiteral("U\nT\n"));
        window.display_output(DisplayMode::Override, "V\n");
        QCOMPARE(console.received(), QStringLiteral("V\n"));
        window.display_output(DisplayMode::Override, "W");
        QCOMPARE(console.received(), QStringLiteral("W"));
        window.display_output(DisplayMode::Add,
                              "X"); // back to adding: the present text stays below
        QCOMPARE(console.received(), QStringLiteral("X\nW"));
        QCOMPARE(trace.lines.mid(trace.lines.size() - 2), (QStringList{"text: W", "text: X"}));
        window.clear_received();
        QCOMPARE(console.received(), QString());
    }

    void display_mode_label_follows_the_check_box()
    {
        ConsoleFixture console;
        auto* clear = console.find<QCheckBox>("clear_check_box");
        auto* label = console.find<QLabel>("display_mode_label");
        console.window->display_output(DisplayMode::Add, "old");
        clear->click();
        QCOMPARE(console.window->display_mode(), DisplayMode::Override);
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
            console.window->display_output(DisplayMode::Add, QString::number(i));
        QScrollBar* bar = console.pane("received_pane")->verticalScrollBar();
        QCOMPARE(bar->value(), 0); // at the top, the newest stays in view
        bar->setValue(100);
        const QString first_visible =
            console.pane("received_pane")->cursorForPosition(QPoint(5, 5)).block().text();
        console.window->display_output(DisplayMode::Add, "new\nlines");
        QCOMPARE(console.pane("received_pane")->cursorForPosition(QPoint(5, 5)).block().text(),
                 first_visible);
    }

    // Return, Up and Down reach their handlers from anywhere in the main window.
    void keys_act_anywhere_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("entry") << "command_entry";
        QTest::newRow("button") << "update_ports_button";
        QTest::newRow("Received pane") << "received_pane";
        QTest::newRow("Transmitted pane") << "transmitted_pane";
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
        console.settle();
        // The send cycle ran: the input was recorded and, with no port, refused with Error 5.
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), QStringLiteral("ld=1\n"));
        QCOMPARE(console.received(), QStringLiteral("Error 5: no ports found \n\n"));
        QVERIFY(console.pane("received_pane")->toPlainText().count(u'\n') == 2); // no line typed

        target->setFocus();
        QTest::keyClick(target, Qt::Key_Up);
        QCOMPARE(console.entry()->text(), QStringLiteral("ld=1"));
        QVERIFY(console.entry()->hasFocus());
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Down);
        QCOMPARE(console.entry()->text(), QString());
        QVERIFY(console.entry()->hasFocus());
        QTest::keyClick(console.entry(), Qt::Key_Enter); // the keypad's Enter sends as well
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), QStringLiteral("-\nld=1\n"));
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
        auto* portmenu = console.find<QComboBox>("port_selector");
        portmenu->setCurrentIndex(1);
        console.facility.ports = later_ports;
        if (fails)
            console.facility.list_failure = SerialError(SerialError::Kind::Other, "no bus");
        console.find<QPushButton>("send_button")->setFocus();
        console.find<QPushButton>("update_ports_button")->click();
        console.settle();
        QStringList shown;
        for (int i = 0; i < portmenu->count(); ++i)
            shown.append(portmenu->itemText(i));
        QCOMPARE(shown, choices);
        QCOMPARE(console.window->selected_port(), selected);
        QCOMPARE(console.received(), message);
    }

    void start_with_a_failed_listing()
    {
        ConsoleFixture console({"/dev/fake0"}, false,
                               SerialError(SerialError::Kind::Other, "no bus"));
        QCOMPARE(console.window->selected_port(), QString());
        QCOMPARE(console.received(),
                 QStringLiteral("Error while trying to retrieve COM port list: no bus\n"));
    }

    // The space padded() puts around a widget places it as a plain widget holding it in a layout
    // with those margins did: in a box or a grid, for a widget that grows, one of a fixed
    // height and one of a fixed size, in a column with more room than it needs.
    void padding_places_as_a_holding_widget_data()
    {
        QTest::addColumn<bool>("in_grid");
        QTest::addColumn<QSize>("fixed"); // empty: the widget grows
        QTest::newRow("box, growing") << false << QSize();
        QTest::newRow("box, fixed height") << false << QSize(-1, 15);
        QTest::newRow("box, fixed size") << false << QSize(40, 15);
        QTest::newRow("grid, growing") << true << QSize();
        QTest::newRow("grid, fixed height") << true << QSize(-1, 15);
        QTest::newRow("grid, fixed size") << true << QSize(40, 15);
    }

    void padding_places_as_a_holding_widget()
    {
        QFETCH(bool, in_grid);
        QFETCH(QSize, fixed);
        // The same column twice: the padded widget's, then the one of a widget holding it.
        const auto place = [&](bool held) {
            QWidget column_owner;
            auto* label = new QLabel(QStringLiteral("label"));
            auto* child = new QWidget;
            if (fixed.height() > 0)
                child->setFixedHeight(fixed.height());
            if (fixed.width() > 0)
                child->setFixedWidth(fixed.width());
            QWidget* holder = nullptr;
            QLayout* space = nullptr;
            if (held) {
                holder = new QWidget;
                auto* holder_layout = column(holder);
                holder_layout->setContentsMargins(10, 3, 10, 3);
                holder_layout->addWidget(child);
            } else {
                space = padded(child, 10, 3);
            }
            if (in_grid) {
                auto* grid = new QGridLayout(&column_owner);
                grid->setContentsMargins(0, 0, 0, 0);
                grid->setSpacing(0);
                grid->addWidget(label, 0, 0);
                if (held)
                    grid->addWidget(holder, 1, 0);
                else
                    grid->addLayout(space, 1, 0);
            } else {
                auto* box = column(&column_owner);
                box->addWidget(label);
                if (held)
                    box->addWidget(holder);
                else
                    box->addLayout(space);
            }
            column_owner.resize(200, 120);
            column_owner.show(); // lays out the holding widget's layout as well
            return QPair<QRect, QRect>(label->geometry(),
                                       QRect(child->mapTo(&column_owner, QPoint()), child->size()));
        };
        QCOMPARE(place(false), place(true));
    }

    // The port selector asks for the size Qt gives a selector that follows its items, with and
    // without the theme, and builds no popup for it.
    void port_selector_measured_as_qt_data()
    {
        QTest::addColumn<bool>("themed");
        QTest::addColumn<QStringList>("ports");
        for (const bool themed : {false, true}) {
            const char* theme = themed ? ", with the theme" : ", without the theme";
            QTest::addRow("none%s", theme) << themed << QStringList{};
            QTest::addRow("the one empty choice%s", theme) << themed << QStringList{QString()};
            QTest::addRow("short%s", theme) << themed << QStringList{"/dev/ttyS0", "COM3"};
            QTest::addRow("long%s", theme)
                << themed
                << QStringList{"/dev/x", "/dev/serial/by-id/usb-maker_adapter-if00-port0"};
        }
    }

    void port_selector_measured_as_qt()
    {
        QFETCH(bool, themed);
        QFETCH(QStringList, ports);
        Theme theme(themed);
        QWidget window;
        auto* column_layout = column(&window);
        // Made in their window, as the console makes its selector: one moved into a window
        // under a style sheet builds its popup.
        auto* selector = new PortSelector(&window);
        auto* following = new QComboBox(&window);
        following->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (QComboBox* box : {static_cast<QComboBox*>(selector), following}) {
            box->setMinimumContentsLength(10);
            box->addItems(ports);
            column_layout->addWidget(box);
        }
        window.ensurePolished();
        QCOMPARE(selector->sizeHint(), following->sizeHint());
        QVERIFY(selector->findChildren<QAbstractItemView*>().isEmpty());
    }

    // The selector is as wide as its longest port, from the first listing that found ports: the
    // one at start-up, or Update Ports after a start-up listing that failed.
    void selector_fits_a_long_port_data()
    {
        QTest::addColumn<bool>("start_fails");
        QTest::newRow("listed at start-up") << false;
        QTest::newRow("listed by Update Ports") << true;
    }

    void selector_fits_a_long_port()
    {
        QFETCH(bool, start_fails);
        const QString long_port = QStringLiteral("/dev/serial/by-id/usb-maker_adapter-if00-port0");
        std::optional<SerialError> failure;
        if (start_fails)
            failure = SerialError(SerialError::Kind::Other, "no bus");
        ConsoleFixture console({"/dev/x", long_port}, false, failure);
        auto* selector = console.find<QComboBox>("port_selector");
        const int empty_width = QComboBox().sizeHint().width();
        if (start_fails) {
            console.facility.list_failure.reset();
            console.find<QPushButton>("update_ports_button")->click();
            console.settle();
        }
        QCOMPARE(selector->count(), 2);
        const int text_width = selector->fontMetrics().horizontalAdvance(long_port);
        QVERIFY2(selector->sizeHint().width() > text_width,
                 qPrintable(QString::number(selector->sizeHint().width())));
        QVERIFY(selector->sizeHint().width() > empty_width);
    }

    // The console's style reads some icons only when they are first drawn; each draws as
    // Fusion's own, in every size and mode.
    void style_icons_data()
    {
        QTest::addColumn<int>("icon");
        QTest::newRow("menu bar overflow") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("vertical overflow") << int(QStyle::SP_ToolBarVerticalExtensionButton);
        QTest::newRow("read at once") << int(QStyle::SP_ArrowDown);
    }

    void style_icons()
    {
        QFETCH(int, icon);
        const auto which = QStyle::StandardPixmap(icon);
        ConsoleStyle style;
        const QIcon fusion = style.baseStyle()->standardIcon(which);
        const QIcon console_icon = style.standardIcon(which);
        QVERIFY(!fusion.isNull());
        QCOMPARE(console_icon.isNull(), fusion.isNull());
        QCOMPARE(console_icon.availableSizes(), fusion.availableSizes());
        for (const QSize size : {QSize(8, 8), QSize(16, 16), QSize(32, 32)}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                QCOMPARE(console_icon.actualSize(size, mode), fusion.actualSize(size, mode));
                QCOMPARE(console_icon.pixmap(size, mode).toImage(),
                         fusion.pixmap(size, mode).toImage());
            }
        }
    }

    // The operator's close asks first while the laser is on as far as the console knows from the
    // commands sent, and an exchange under way meanwhile goes on; with ld=0 taken, or nothing
    // sent, it closes at once and ends the exchange under way.
    void close_asks_while_the_laser_is_on_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("during_an_exchange");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing sent") << QStringList{} << false << false;
        QTest::newRow("ld=1 taken") << QStringList{"ld=1"} << false << true;
        QTest::newRow("then ld=0 taken") << QStringList{"ld=1", "ld=0"} << false << false;
        QTest::newRow("then ld=7 refused") << QStringList{"ld=1", "ld=7"} << false << true;
        QTest::newRow("ld=7 refused") << QStringList{"ld=7"} << false << false;
        QTest::newRow("nothing sent, during an exchange") << QStringList{} << true << false;
        QTest::newRow("ld=1 taken, during an exchange") << QStringList{"ld=1"} << true << true;
    }
    void close_asks_while_the_laser_is_on()
    {
        QFETCH(QStringList, sent);
        QFETCH(bool, during_an_exchange);
        QFETCH(bool, asks);
        ConsoleFixture console;
        console.facility.answer = [](const QByteArray& request) -> QByteArray {
            if (request == "ld=1\r" || request == "ld=0\r")
                return "done\r\n";
            return request == "version?\r" ? "version\tV11AEe\r\n" : "data format error!\r\n";
        };
        console.show();
        for (const QString& command : std::as_const(sent))
            console.send(command);
        if (during_an_exchange) {
            console.facility.hold(console.facility.clock.now + std::chrono::milliseconds(1));
            console.click_send("version?");
            console.wait_until_held();
        }

        close_as_operator(*console.window);
        auto* box = console.window->findChild<QMessageBox*>("close_question");
        QCOMPARE(box != nullptr, asks);
        QCOMPARE(console.window->isVisible(), asks);
        QCOMPARE(console.window->send_cycle().busy(), asks && during_an_exchange);
        if (!asks) {
            // The exchange under way ended with its port closed.
            if (during_an_exchange)
                QTRY_COMPARE(console.facility.closings.load(), int(sent.size()) + 1);
            return;
        }
        QCOMPARE(box->text(), "Close the console?");
        QCOMPARE(box->informativeText(), "The laser is ON.");
        QTest::keyClick(box->focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!console.window->findChild<QMessageBox*>("close_question"));
        QVERIFY(console.window->isVisible());
        if (during_an_exchange) {
            console.facility.release();
            console.settle();
            QVERIFY(console.received().startsWith("version\tV11AEe\n"));
        }
    }

    // Settings kept before the maker was named are carried over once, and never over newer ones.
    void settings_carried_over_to_the_makers_folder()
    {
        const SettingsSandbox sandbox;
        const QString program = QCoreApplication::applicationName();
        QSettings(QSettings::UserScope, "Unknown Organization", program)
            .setValue("monitor/readout_names/te?", "Set point");
        settle_settings_home();
        QCOMPARE(QSettings(QSettings::UserScope, "Quellwave", program)
                     .value("monitor/readout_names/te?")
                     .toString(),
                 "Set point");

        QSettings(QSettings::UserScope, "Unknown Organization", program)
            .setValue("monitor/readout_names/te?", "Older");
        settle_settings_home();
        QCOMPARE(QSettings().value("monitor/readout_names/te?").toString(), "Set point");
        QCoreApplication::setOrganizationName({});
    }

#ifdef Q_OS_UNIX
    // A settings file that is not a regular file, or is far larger than any the program writes,
    // is not read: the start neither waits on a FIFO nor reads megabytes, goes on with the
    // defaults, says so once, and leaves the file as it was.
    void settings_file_not_read_data()
    {
        QTest::addColumn<QString>("organization");
        QTest::addColumn<bool>("application");
        QTest::addColumn<QString>("kind"); // "fifo", "large", "small"
        QTest::addColumn<QString>("why");  // empty: read
        const QString not_regular = "it is not a regular file";
        QTest::newRow("a FIFO") << "Quellwave" << true << "fifo" << not_regular;
        QTest::newRow("a FIFO under the earlier maker's name")
            << "Unknown Organization" << true << "fifo" << not_regular;
        QTest::newRow("a FIFO for all the maker's programs")
            << "Quellwave" << false << "fifo" << not_regular;
        QTest::newRow("larger than 1 MiB") << "Quellwave" << true << "large"
                                           << "it is larger than 1 MiB";
        QTest::newRow("a small file, read") << "Quellwave" << true << "small" << QString();
    }
    void settings_file_not_read()
    {
        QFETCH(QString, organization);
        QFETCH(bool, application);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const SettingsSandbox sandbox;
        const QString file =
            QSettings(QSettings::UserScope, organization,
                      application ? QCoreApplication::applicationName() : QString())
                .fileName();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        const QByteArray name = QFile::encodeName(file);
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write("[monitor]\ninterval_s=5\n");
            if (kind == "large")
                written.write(QByteArray(settings_size_max, ';'));
        }
        struct stat before = {};
        QCOMPARE(::stat(name.constData(), &before), 0);

        const std::optional<QString> told = settle_settings_home();
        QCOMPARE(told.value_or(QString()),
                 why.isEmpty() ? QString() : message::settings_not_read(file, why));
        const KeptMonitorSettings kept = load_monitor_settings();
        QCOMPARE(kept.interval_s, why.isEmpty() ? std::optional(5.0) : std::nullopt);
        if (!why.isEmpty()) {
            QVERIFY(kept == KeptMonitorSettings{});
            // What changes is kept for the rest of the run, elsewhere.
            KeptMonitorSettings changed;
            changed.interval_s = 7;
            keep_monitor_settings(changed);
            QCOMPARE(load_monitor_settings().interval_s, std::optional(7.0));
            struct stat after = {};
            QCOMPARE(::stat(name.constData(), &after), 0);
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_size, before.st_size);
        }
        QCoreApplication::setOrganizationName({});
    }
#endif
};

QTEST_MAIN(TestConsole)
#include "test_console.moc"
