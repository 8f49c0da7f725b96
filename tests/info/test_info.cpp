// The information windows: the fixed texts, the hyperlink manager, and the Help, Commands and
// About windows beside the main window.

#include "commands/command_list.h"
#include "info/about_file.h"
#include "info/help_file.h"
#include "info/hyperlink_manager.h"
#include "info/info_windows.h"
#include "support/console_fixture.h"
#include "support/trace_capture.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>

#include <memory>

namespace {

// A main window over a fake facility, shown on the test screen, with its menu bar.
struct Console : ConsoleFixture {
    // Passes a single port name to the fixture and shows the window at once, because the tests
    // need a visible main window to activate and to open others from. The dpi_aware flag selects
    // between the small and the large geometry that placement() checks.
    explicit Console(bool dpi_aware = false)
        : ConsoleFixture({"/dev/fake0"}, dpi_aware)
    {
        show();
    }

    // Triggers the menu bar's own action whose text matches exactly, without the mouse. trigger()
    // runs the connected slots before it returns, so callers can look for the opened window with
    // open() straight away.
    void choose(const QString& menu) const
    {
        for (QAction* action : window->menuBar()->actions()) {
            if (action->text() == menu) {
                action->trigger();
                return;
            }
        }
        // qFatal ends the whole test program, so a misspelt menu name cannot pass for a command
        // that did nothing, which several tests expect of a second choice.
        qFatal("no menu command %s", qPrintable(menu));
    }

    // The visible windows of a kind.
    QList<QWidget*> open(const QString& name) const
    {
        // The search goes by object name through the main window's children, which finds the
        // information windows because they are parented to it though they are windows of their
        // own. A closed window stays a child until its deferred deletion runs, hence the
        // visibility test: it must not count as open.
        QList<QWidget*> windows;
        for (QWidget* widget : window->findChildren<QWidget*>(name))
            if (widget->isVisible())
                windows.append(widget);
        return windows;
    }
};

// The window that has the keyboard, once the window system's pending events are handled.
// (QWindow::isActive also counts a window whose transient parent is active.)
QWidget* active_window()
{
    // Activation is reported through window system events, so asking without handling them first
    // could give the window that was active before.
    QCoreApplication::processEvents();
    return QApplication::activeWindow();
}

// Closed windows go once the event loop is back; let that happen now.
void flush_deletions()
{
    // A null receiver means every object with a pending deletion. The type is named outright
    // because ordinary event processing, such as processEvents(), does not promise to carry out
    // deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A point on the character at a position, in viewport coordinates: by default its middle,
// or as far across it as `across` says (0 its left edge, 1 its right edge).
QPoint point_on(const QTextEdit& text, int position, double across = 0.5)
{
    // Measures the cursor rectangles before and after the character and interpolates between their
    // left edges. With edges at 40 and 50, across = 0.8 gives x = 48, and 8.0 gives 120, well
    // beyond the character. Both positions must lie on the same displayed line: for a line's
    // closing separator the second rectangle would already belong to the next line.
    QTextCursor cursor(text.document());
    cursor.setPosition(position);
    const QRect before = text.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = text.cursorRect(cursor);
    return {before.left() + qRound((after.left() - before.left()) * across), before.center().y()};
}

// The result serves directly as a cursor position, as plain text has one character for each
// document position here. It is -1 when the text is absent, so callers look for strings they have
// put in.
int find_text(const QTextEdit& text, const QString& what)
{
    return text.document()->toPlainText().indexOf(what);
}

// The anchor names of the character at a position.
QStringList anchor_names_at(const QTextEdit& text, int position)
{
    // Gives an empty list for plain text, which is how the tests tell that a character belongs to
    // no link.
    QTextCursor cursor(text.document());
    cursor.setPosition(position + 1); // the format of the character before the cursor
    return cursor.charFormat().anchorNames();
}

} // namespace

// How an information window is closed.
enum class Closing { close_button, escape, window_manager };
// Lets the enum travel through a QVariant, which QTest's data columns and QFETCH rely on.
Q_DECLARE_METATYPE(Closing)

class TestInfo : public QObject {
    Q_OBJECT

private:
    // The opener that was in place before the tests, kept so that cleanupTestCase() can put it
    // back. The replacement holds a pointer to this object and must not stay installed after it.
    UrlOpener previous_opener_;
    QList<QUrl> opened_;

private slots:
    void initTestCase()
    {
        // Installed before the first test so that clicking a link records its address in opened_
        // and starts no browser.
        previous_opener_ = set_url_opener([this](const QUrl& url) { opened_.append(url); });
    }
    void cleanupTestCase() { set_url_opener(std::move(previous_opener_)); }
    // QTest calls this before every test function and every data row, so the counts of opened
    // addresses start from zero each time.
    void init() { opened_.clear(); }

    void help_text_lines_data()
    {
        // Line numbers count from 1, as in the row names; help_text_lines() subtracts one for the
        // list index.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QStringLiteral("Information");
        QTest::newRow("3, a backslash and r")
            << 3
            << QStringLiteral("- sent commands will be terminated with \\r (no settings required)");
        QTest::newRow("5") << 5 << QString();
        QTest::newRow("6, trailing blank") << 6 << QStringLiteral("How to start ");
        QTest::newRow("20, closing curly quote")
            << 20
            << QStringLiteral("- received text window has y-scrollbar. you can also resize  window "
                              "(bottom right corner, drag with mouse)\u201D");
        QTest::newRow("26, straight quotes")
            << 26
            << QStringLiteral("- correct processing will return \"done\" for set-commands and the "
                              "data for data-commands from controller");
        QTest::newRow("27, doubled blank")
            << 27 << QStringLiteral("- maximum number of input chars accepted  = 33");
        QTest::newRow("28, curly quotes")
            << 28
            << QStringLiteral("- unknown or incorrect commands will return "
                              "\u201Cinvalid command!\u201D or \u201Cdata format error!\u201D");
        QTest::newRow("33") << 33
                            << QStringLiteral(
                                   "- negative frequencies will force maximum frequency");
    }

    void help_text_lines()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QCOMPARE(help_text().split(u'\n').at(line - 1), text);
    }

    void help_text_shape()
    {
        const QString text = help_text();
        QVERIFY(!text.contains(u'\r'));
        const QStringList lines = text.split(u'\n');
        // Splitting keeps empty parts, so 33 lines followed by two line feeds make 33 + 2 = 35
        // entries, the last two empty. Together with the check that entry 32 holds text, this
        // fixes the exact number of closing line feeds.
        QCOMPARE(lines.size(), 35); // 33 lines, then the two closing line feeds
        QCOMPARE(lines.mid(33), (QStringList{QString(), QString()}));
        QVERIFY(!lines.at(32).isEmpty());
    }

    void about_text_frame()
    {
        const QString text = about_text();
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.mid(0, 7), (QStringList{"TAVRO Serial Console  - Version 5.0", "",
                                               QStringLiteral("Copyright \u00A9 2023 Quellwave. "
                                                              "All rights reserved."),
                                               "", "For updates visit Support at ", "",
                                               "End-User License Agreement for this software"}));
        // The count includes the trailing blank: about_text_area() finds the link 29 characters
        // into this line, so losing the blank would shift it.
        QCOMPARE(lines.at(4).size(), 29);
        QVERIFY(text.endsWith(QStringLiteral("\n\n")));
        QVERIFY(!text.endsWith(QStringLiteral("\n\n\n")));
        // The licence is sampled by key phrases and not compared whole; on failure QVERIFY2 prints
        // the phrase that is missing.
        for (const char* part :
             {"MIT License", "Copyright (c) 2023 Quellwave",
              "Permission is hereby granted, free of charge",
              "GNU Lesser General Public License version 3", "https://download.qt.io/"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
    }

    void commands_text_whole()
    {
        // Compared whole, so that the order, the separators and the ending all count. The order
        // ignores case (EIGserial? stands between cwl? and f=), = comes before ?, and the text
        // ends in a line feed and a single blank.
        QCOMPARE(commands_text(command_catalogue()),
                 QStringLiteral(
                     "Commands for Firmware V11AEe:\n"
                     "cw=, cw?, cwl=, cwl?, EIGserial?, f=, f?, help?, ld=, ld?, ldtec?, ldtemp?, "
                     "LHserial?, lht?, load, mState?, save, state?, store, te=, te?, tl=, tl?, "
                     "tm=, tm?, ts=, ts?, tune=, tune?, version?\n\n"
                     "Note:\n"
                     "Commands requiring certain options installed/purchased will have no "
                     "influence if the feature is not available/installed.\n "));
    }

    // The rows probe the edges of a link. A click in the right half of its last character is
    // nearest to the cursor position after the link, yet must run it; a click in the left half of
    // the following blank is nearest to that same position, yet must not. A test by nearest cursor
    // position alone would fail one of the two.
    void link_click_runs_its_own_action_data()
    {
        QTest::addColumn<QString>("target"); // the click falls on its first character
        QTest::addColumn<double>("across");  // how far across that character
        QTest::addColumn<QList<int>>("runs");
        QTest::newRow("first link") << "first" << 0.5 << QList<int>{1, 0};
        QTest::newRow("second link") << "second" << 0.5 << QList<int>{0, 1};
        QTest::newRow("right half of a link's last character") << "t or" << 0.8 << QList<int>{1, 0};
        QTest::newRow("left half of the character after a link")
            << " or" << 0.2 << QList<int>{0, 0};
        QTest::newRow("plain text") << "Visit" << 0.5 << QList<int>{0, 0};
        QTest::newRow("past the line's end") << "d\n" << 8.0 << QList<int>{0, 0};
    }

    void link_click_runs_its_own_action()
    {
        QFETCH(QString, target);
        QFETCH(double, across);
        QFETCH(QList<int>, runs);
        QTextEdit text;
        text.setGeometry(100, 100, 500, 200);
        HyperlinkManager manager(text);
        QList<int> counted{0, 0};
        QTextCursor cursor(text.document());
        cursor.insertText(QStringLiteral("Visit "));
        // insert() leaves the cursor behind the link, so the text inserted next through the same
        // cursor follows it. The returned name carries the link's number, counted from 0.
        QCOMPARE(manager.insert(cursor, QStringLiteral("first"), [&] { ++counted[0]; }),
                 QStringLiteral("hyper-0"));
        cursor.insertText(QStringLiteral(" or "));
        QCOMPARE(manager.insert(cursor, QStringLiteral("second"), [&] { ++counted[1]; }),
                 QStringLiteral("hyper-1"));
        cursor.insertText(QStringLiteral("\nplain"));
        // A link's characters carry two names: one shared by the links and one of its own, by
        // which the two can be told apart.
        QCOMPARE(anchor_names_at(text, find_text(text, "second")),
                 (QStringList{"hyper", "hyper-1"}));
        QVERIFY(anchor_names_at(text, find_text(text, " or")).isEmpty());
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));

        const QString shown = text.toPlainText();
        // The target must occur exactly once, or indexOf() could send the click to another place
        // than the row means. All targets are taken from "Visit first or second" and the line
        // break after it.
        QVERIFY(shown.count(target) == 1);
        QTest::mouseClick(text.viewport(), Qt::LeftButton, {},
                          point_on(text, shown.indexOf(target), across));
        QCOMPARE(counted, runs);
    }

    void link_look_and_numbering()
    {
        QTextEdit text;
        HyperlinkManager manager(text);
        QTextCursor cursor(text.document());
        manager.insert(cursor, QStringLiteral("link"), [] {});
        cursor.insertText(QStringLiteral(" after"));
        // A cursor's format is that of the character before it, so position 1 reads the first
        // letter of "link".
        cursor.setPosition(1);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::blue));
        QVERIFY(cursor.charFormat().fontUnderline());
        // The text is "link after": position 6 stands behind the "a", the second character after
        // the link.
        cursor.setPosition(6); // inserted through the same cursor after the link: plain
        QVERIFY(!cursor.charFormat().isAnchor());
        QVERIFY(!cursor.charFormat().fontUnderline());
        // This link goes into the middle of the plain text and still gets number 1: numbers follow
        // the calls of insert().
        QCOMPARE(manager.insert(cursor, QStringLiteral("other"), [] {}), QStringLiteral("hyper-1"));
    }

    void leaving_a_link_clears_the_pointer_data()
    {
        QTest::addColumn<bool>("out_of_the_area");
        QTest::newRow("onto plain text") << false;
        QTest::newRow("out of the text area") << true;
    }

    void leaving_a_link_clears_the_pointer()
    {
        QFETCH(bool, out_of_the_area);
        QTextEdit text;
        text.setGeometry(100, 100, 500, 200);
        HyperlinkManager manager(text);
        QTextCursor cursor(text.document());
        cursor.insertText(QStringLiteral("plain text "));
        manager.insert(cursor, QStringLiteral("link"), [] {});
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        QWidget* viewport = text.viewport();
        // A shape that is neither the arrow nor the hand shows what the manager touches: moving
        // over plain text before any link must leave the cross alone, while leaving a link clears
        // the cursor and does not bring the cross back.
        viewport->setCursor(Qt::CrossCursor);

        QTest::mouseMove(viewport, point_on(text, find_text(text, "plain")));
        QCOMPARE(viewport->cursor().shape(), Qt::CrossCursor);
        QTest::mouseMove(viewport, point_on(text, find_text(text, "link") + 1));
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
        // The point lies outside the viewport, so the pointer leaves the text area without passing
        // over plain text; clearing the hand cannot depend on another move inside.
        if (out_of_the_area)
            QTest::mouseMove(viewport, QPoint(-50, -50));
        else
            QTest::mouseMove(viewport, point_on(text, find_text(text, "text")));
        // The attribute tells that the viewport has no cursor of its own any more, which the arrow
        // shape alone would not prove, since an arrow could also have been set.
        QVERIFY(!viewport->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    }

    void window_opens_once_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Closing>("closing");
        const struct {
            const char* menu;
            const char* name;
        } windows[] = {
            {"Help", "help_window"}, {"Commands", "commands_window"}, {"About", "about_window"}};
        const struct {
            const char* label;
            Closing closing;
        } ways[] = {{"Close", Closing::close_button},
                    {"Escape", Closing::escape},
                    {"window manager", Closing::window_manager}};
        // Every window is paired with every way of closing, three by three, giving nine rows.
        for (const auto& window : windows)
            for (const auto& way : ways)
                QTest::addRow("%s, %s", window.menu, way.label)
                    << window.menu << window.name << way.closing;
    }

    void window_opens_once()
    {
        QFETCH(QString, menu);
        QFETCH(QString, name);
        QFETCH(Closing, closing);
        Console console;
        console.choose(menu);
        QCOMPARE(console.open(name).size(), 1);
        // QPointer turns null when the window is destroyed, so it can be checked after the
        // deletion; a plain pointer would dangle.
        const QPointer<QWidget> first = console.open(name).first();
        QCOMPARE(active_window(), first.data());

        // Chosen again while open: nothing happens, not even raising or focusing.
        console.window->activateWindow();
        // Confirms that the main window really took the activation; otherwise the check after the
        // second choice would prove nothing.
        QCOMPARE(active_window(), console.window.get());
        console.choose(menu);
        QCOMPARE(console.open(name), QList<QWidget*>{first});
        QCOMPARE(active_window(), console.window.get());

        first->activateWindow();
        QCOMPARE(active_window(), first.data());
        switch (closing) {
        case Closing::close_button:
            first->findChild<QPushButton*>("close_button")->click();
            break;
        case Closing::escape:
            QTest::keyClick(first, Qt::Key_Escape);
            break;
        case Closing::window_manager:
            first->close();
            break;
        }
        // Closing hides the window at once, but the object lives until the deferred deletion is
        // flushed, so the two steps are checked one after the other.
        QVERIFY(console.open(name).isEmpty());
        flush_deletions();
        QVERIFY(first.isNull());

        // After a close the command must open a fresh window, and the rule of one window at a time
        // must hold for that one too.
        console.choose(menu);
        QCOMPARE(console.open(name).size(), 1);
        console.choose(menu);
        QCOMPARE(console.open(name).size(), 1);
    }

    void window_shape_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("Help") << "Help"
                              << "help_window"
                              << "Help";
        QTest::newRow("Commands") << "Commands"
                                  << "commands_window"
                                  << "TAVRO remote commands";
        QTest::newRow("About") << "About"
                               << "about_window"
                               << "About";
    }

    void window_shape()
    {
        QFETCH(QString, menu);
        QFETCH(QString, name);
        QFETCH(QString, title);
        Console console;
        console.choose(menu);
        // value(0) gives null for an empty list, so a missing window fails the next check where
        // first() would not be allowed.
        QWidget* window = console.open(name).value(0);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), title);
        QVERIFY(window->isWindow());
        QCOMPARE(window->window(), window); // so the main window's keys stay out of it
        QCOMPARE(window->parentWidget(), console.window.get());
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!window->windowIcon().isNull());
        QVERIFY(!window->isModal());

        // The content fills the window above a Close button that spans its width.
        auto* content = window->findChild<QWidget*>("content");
        auto* close = window->findChild<QPushButton*>("close_button");
        QVERIFY(content && close);
        QCOMPARE(close->text(), QStringLiteral("Close"));
        // The area inside the layout's margins, against which the content's top left corner and
        // the button's bottom edge are measured.
        const QRect inside = window->rect().marginsRemoved(window->layout()->contentsMargins());
        QCOMPARE(content->geometry().topLeft(), inside.topLeft());
        QCOMPARE(content->width(), inside.width());
        QCOMPARE(close->width(), inside.width());
        QCOMPARE(close->geometry().bottom(), inside.bottom());
        QVERIFY(close->geometry().top() > content->geometry().bottom());

        // Help and Commands show their text in a label, About in an AboutText. The cast therefore
        // picks the checks, and in the label branch the window is one of the first two.
        if (auto* label = qobject_cast<QLabel*>(content)) {
            QCOMPARE(label->text(),
                     name == "help_window" ? help_text() : commands_text(command_catalogue()));
            // On this screen every line shows whole, unwrapped, and all lines show.
            const QSize text = label->fontMetrics().size(0, label->text());
            QVERIFY(label->width() >= text.width());
            QVERIFY(label->height() >= text.height());
        } else {
            QVERIFY(qobject_cast<AboutText*>(content));
        }
    }

    void placement_data()
    {
        QTest::addColumn<bool>("dpi_aware");
        QTest::addColumn<QPoint>("moved_to");
        QTest::addColumn<QPoint>("commands_at");
        QTest::addColumn<QRect>("about");
        // About would stand at (1200, 35), 520 px past the screen's right edge, and the large
        // geometry would put Commands at x = -40 and About at (1370, -65): each is moved the
        // shortest way onto the 1280 by 720 screen.
        QTest::newRow("small geometry")
            << false << QPoint() << QPoint(110, 150) << QRect(680, 35, 600, 600);
        // Expects the same places as the row before: the windows stand at fixed screen positions,
        // whatever the position of the main window.
        QTest::newRow("small geometry, main window moved")
            << false << QPoint(300, 60) << QPoint(110, 150) << QRect(680, 35, 600, 600);
        QTest::newRow("large geometry")
            << true << QPoint() << QPoint(0, 250) << QRect(580, 0, 700, 700);
    }

    void placement()
    {
        QFETCH(bool, dpi_aware);
        QFETCH(QPoint, moved_to);
        QFETCH(QPoint, commands_at);
        QFETCH(QRect, about);
        Console console(dpi_aware);
        // A null point, which is (0, 0), means the row leaves the main window where it is.
        if (!moved_to.isNull())
            console.window->move(moved_to);

        // Created after the console, so the counts below start with the first choice from the
        // menu.
        TraceCapture trace;
        console.choose("Help");
        QCOMPARE(trace.lines.size(), 0);
        console.choose("Commands");
        QCOMPARE(trace.lines.size(), 5); // one look at the screen
        QVERIFY(trace.lines.first().startsWith(QStringLiteral("color depth=")));
        console.choose("About");
        // 5 lines from Commands plus 3 looks of 5 lines each for About make 20. Reusing one look
        // for several values would change the trace and fail here.
        QCOMPARE(trace.lines.size(), 5 + 3 * 5); // x0, w and y0 each asked afresh

        // pos() includes a window frame, while the geometry() compared for About leaves it out.
        QCOMPARE(console.open("help_window").value(0)->pos(), QPoint(25, 50));
        QCOMPARE(console.open("commands_window").value(0)->pos(), commands_at);
        QCOMPARE(console.open("about_window").value(0)->geometry(), about);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        for (const char* name : {"help_window", "commands_window", "about_window"})
            QVERIFY2(screen.contains(console.open(name).value(0)->frameGeometry()), name);
    }

    void about_text_area()
    {
        Console console;
        console.choose("About");
        QWidget* window = console.open("about_window").value(0);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* text = window->findChild<AboutText*>();
        QVERIFY(text);
        QVERIFY(!text->isReadOnly());
        QCOMPARE(text->wordWrapMode(), QTextOption::WordWrap);
        QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(text->viewport()->cursor().shape(), Qt::ArrowCursor);

        const QString host = maker_host();
        QString expected = about_text();
        // The host goes in right behind "Support at ", which is 11 characters long; about_text()
        // itself holds no host at that place.
        expected.insert(expected.indexOf(QStringLiteral("Support at ")) + 11, host);
        QCOMPARE(text->toPlainText(), expected);
        QCOMPARE(text->document()->findBlockByNumber(4).text(),
                 QStringLiteral("For updates visit Support at ") + host);

        // Blocks count from 0, so number 4 is the fifth line; its first 29 characters are plain
        // and the link starts right after them.
        const int link = text->document()->findBlockByNumber(4).position() + 29;
        QCOMPARE(anchor_names_at(*text, link), (QStringList{"hyper", "hyper-0"}));
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point_on(*text, link));
        QCOMPARE(opened_, QList<QUrl>{QUrl(QStringLiteral("https://") + host)});
        // The third character of the title is plain text, so the count of opened addresses has to
        // stay at one.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point_on(*text, 2));
        QCOMPARE(opened_.size(), 1);
    }

    // The operator may edit the About text: what is typed right after the link stays plain.
    void typing_after_the_link_stays_plain()
    {
        Console console;
        console.choose("About");
        QWidget* window = console.open("about_window").value(0);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* text = window->findChild<AboutText*>();
        const QTextBlock line = text->document()->findBlockByNumber(4);
        // A block's length includes its separator: a line of 40 characters has length 41, and the
        // position behind its last character is the start plus 40.
        const int typed = line.position() + line.length() - 1; // right after the link
        QTextCursor at_link_end(text->document());
        at_link_end.setPosition(typed);
        // At this position text would normally take over the format of the character before it,
        // here the link's, which is the case under test.
        text->setTextCursor(at_link_end);
        QTest::keyClicks(text, QStringLiteral("xy"));

        QCOMPARE(text->document()->findBlockByNumber(4).text().right(2), QStringLiteral("xy"));
        QTextCursor after_typed(text->document());
        // One past the start of the typed text, so the format read is that of the "x".
        after_typed.setPosition(typed + 1);
        QVERIFY(!after_typed.charFormat().isAnchor());
        QVERIFY(!after_typed.charFormat().fontUnderline());
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point_on(*text, typed - 1));
        QCOMPARE(opened_.size(), 1); // the link itself still works
        // The "x" now stands at the position right after the link; clicking it must not open the
        // address again.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point_on(*text, typed));
        QCOMPARE(opened_.size(), 1);
    }

    void all_open_beside_a_working_main_window()
    {
        Console console;
        for (const char* menu : {"Help", "Commands", "About"})
            console.choose(menu);
        for (const char* name : {"help_window", "commands_window", "about_window"})
            QCOMPARE(console.open(name).size(), 1);

        auto* entry = console.window->findChild<QLineEdit*>("command_entry");
        entry->setText(QStringLiteral("version?"));
        console.window->findChild<QPushButton*>("send_button")->click();
        console.settle();
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), QStringLiteral("version?\n"));
        // One opening means the single Send made one exchange, and the open windows caused none of
        // their own.
        QCOMPARE(console.facility.opened.size(), size_t(1));
        QVERIFY(!console.pane("received_pane")->toPlainText().isEmpty());
        for (const char* name : {"help_window", "commands_window", "about_window"})
            QCOMPARE(console.open(name).size(), 1);
    }

    void main_window_keys_stay_out_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("name");
        QTest::newRow("Help") << "Help"
                              << "help_window";
        QTest::newRow("Commands") << "Commands"
                                  << "commands_window";
        QTest::newRow("About") << "About"
                               << "about_window";
    }

    void main_window_keys_stay_out()
    {
        QFETCH(QString, menu);
        QFETCH(QString, name);
        Console console;
        auto* entry = console.window->findChild<QLineEdit*>("command_entry");
        entry->setText(QStringLiteral("version?"));
        console.choose(menu);
        QWidget* window = console.open(name).value(0);
        QCOMPARE(active_window(), window);
        // When no widget in the window holds the focus, focusWidget() is null and the keys go to
        // the window itself.
        QWidget* focus = window->focusWidget() ? window->focusWidget() : window;

        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down})
            QTest::keyClick(focus, key);
        // Nothing sent, the entry unchanged and no port opened: together these show that none of
        // the four keys reached the main window's handling.
        QVERIFY(console.pane("transmitted_pane")->toPlainText().isEmpty());
        QCOMPARE(entry->text(), QStringLiteral("version?"));
        QVERIFY(console.facility.opened.empty());

        // The same key in the main window sends.
        QTest::keyClick(entry, Qt::Key_Return);
        // The counterpart to the checks above: with the same entry text, Return does send here, so
        // the empty pane before was due to the other window having the keys. The command shows in
        // the pane without waiting for a reply.
        QCOMPARE(console.pane("transmitted_pane")->toPlainText(), QStringLiteral("version?\n"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The generated moc file is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestInfo)
#include "test_info.moc"
