// During an exchange the window repaints and takes what the operator types at once; a send
// made meanwhile runs after it; Escape and a close of the window end the exchange; a close from
// the window's frame asks first while the laser is on. Needs a real X server (run under
// xvfb-run) and xdotool to type as the operator would.

#include "base/messages.h"
#include "console/main_window.h"
#include "support/real_console.h"
#include "support/simulator_process.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <xcb/xcb.h>

#include <functional>

namespace {

// Asks for the window to close as a window manager does, through the X server.
void request_close(QWidget& window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply->atom;
        free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, false, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute("xdotool", arguments) == 0;
}

// What the simulator's drip mode sends after its reply to version?, carriage returns removed.
QString drip_text()
{
    QString text = QStringLiteral("version\tV11AEe\n");
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("data %1\n").arg(i, 6, 10, QLatin1Char('0'));
    return text;
}

} // namespace

// Counts paints.
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A main window over the real facility and the simulator, shown and active.
struct ShownConsole {
    explicit ShownConsole(const QStringList& simulator_mode)
        : sim(simulator_mode)
        , console({sim.device()})
    {
        console.window->installEventFilter(&painted);
        transmitted()->viewport()->installEventFilter(&painted);
    }

    bool show()
    {
        console.window->show();
        console.window->activateWindow();
        if (!QTest::qWaitForWindowActive(console.window.get()))
            return false;
        entry()->setFocus();
        return true;
    }

    // Presses Send; returns at once, the exchange under way.
    void click_send(const QString& command)
    {
        entry()->setText(command);
        console.window->findChild<QPushButton*>("send_button")->click();
    }
    bool busy() const { return console.window->send_cycle().busy(); }

    QLineEdit* entry() const { return console.window->findChild<QLineEdit*>("command_entry"); }
    QPlainTextEdit* transmitted() const
    {
        return console.window->findChild<QPlainTextEdit*>("transmitted_pane");
    }

    SimulatorProcess sim;
    RealConsole console;
    PaintCount painted;
};

class TestRealWindow : public QObject {
    Q_OBJECT

private slots:
    // A silent device read with the Debug timeout of 9 s: meanwhile the window repaints and
    // takes what the operator types at once; Return queues the send behind the exchange.
    void window_answers_during_a_long_exchange()
    {
        ShownConsole shown({"--mode", "silent"});
        QVERIFY(shown.sim.started());
        QVERIFY(shown.show());
        shown.console.set_debug(true);
        shown.console.window->findChild<QSlider*>("timeout_slider")->setValue(900);
        shown.click_send("version?");
        QVERIFY(shown.busy());

        QTest::qWait(300);
        shown.painted.paints = 0;
        shown.transmitted()->viewport()->update();
        QVERIFY(xdotool({"type", "--delay", "0", "ld=1"}));
        QTRY_COMPARE_WITH_TIMEOUT(shown.entry()->text(), QStringLiteral("ld=1"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.painted.paints > 0, 3000);
        QVERIFY(xdotool({"key", "Return"}));
        QTRY_VERIFY_WITH_TIMEOUT(shown.entry()->text().isEmpty(), 3000);
        QVERIFY2(shown.busy(), "all this within the 9 s exchange");
        QCOMPARE(shown.transmitted()->toPlainText(), QStringLiteral("version?\n"));

        // Once the exchange is over, the queued command goes in a cycle of its own.
        shown.console.settle();
        QCOMPARE(shown.transmitted()->toPlainText(), QStringLiteral("ld=1\nversion?\n"));
        QVERIFY(shown.console.received().startsWith(message::error_2 + '\n' + message::error_2));
    }

    // A device that never falls silent: Escape, or a close of the window, ends the exchange with
    // the reply so far; what is typed around Escape stays in the entry, and a close drops the
    // send made just before it.
    void escape_and_close_end_a_dripping_exchange_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Escape") << false;
        QTest::newRow("close") << true;
    }

    void escape_and_close_end_a_dripping_exchange()
    {
        QFETCH(bool, close);
        ShownConsole shown({"--mode", "drip", "--gap-ms", "20"});
        QVERIFY(shown.sim.started());
        QVERIFY(shown.show());
        shown.click_send("version?");
        QTest::qWait(300);
        QVERIFY(shown.busy());
        QVERIFY(xdotool({"type", "--delay", "0", "ld=1"}));
        QElapsedTimer since_asked;
        since_asked.start();
        if (close) {
            QVERIFY(xdotool({"key", "Return"}));
            request_close(*shown.console.window);
            QTRY_VERIFY_WITH_TIMEOUT(!shown.console.window->isVisible(), 5000);
            const QString transmitted = shown.transmitted()->toPlainText();
            // As the program's end: the window goes, then the line, the port closed by then.
            shown.console.window.reset();
            shown.console.line.reset();
            qInfo("The close ended the exchange %lld ms after it was asked for",
                  since_asked.elapsed());
            QCOMPARE(open_descriptors_on(shown.sim.device()), 0);
            QCOMPARE(transmitted, QStringLiteral("version?\n"));
            return;
        }
        QVERIFY(xdotool({"key", "Escape"}));
        QVERIFY(xdotool({"type", "--delay", "0", "0"}));
        shown.console.settle();
        qInfo("Escape ended the exchange %lld ms after it was asked for", since_asked.elapsed());
        QCOMPARE(open_descriptors_on(shown.sim.device()), 0);

        const QString cancelled = QStringLiteral("Exchange cancelled: the port was closed.\n\n");
        const QString received = shown.console.received();
        QVERIFY2(received.endsWith(cancelled), qPrintable(received.right(200)));
        QString reply_so_far = received.chopped(cancelled.size());
        QVERIFY(reply_so_far.endsWith(u'\n'));
        reply_so_far.chop(1); // a partial last line still ends its line
        QVERIFY(!reply_so_far.isEmpty());
        QVERIFY(drip_text().startsWith(reply_so_far));
        QTRY_COMPARE(shown.entry()->text(), QStringLiteral("ld=10"));
        QVERIFY(shown.console.window->isVisible());
        QCOMPARE(shown.transmitted()->toPlainText(), QStringLiteral("version?\n"));
    }

    // The laser switched on from the window: a close from the window's frame asks first, and
    // Escape keeps the window; Close ends it with the port closed.
    void close_from_the_frame_asks_while_the_laser_is_on()
    {
        ShownConsole shown({});
        QVERIFY(shown.sim.started());
        QVERIFY(shown.show());
        QCOMPARE(shown.console.send("ld=1"), QStringLiteral("done\n\n"));
        MainWindow& window = *shown.console.window;
        const auto question = [&] { return window.findChild<QMessageBox*>("close_question"); };

        request_close(window);
        QTRY_VERIFY_WITH_TIMEOUT(question() && question()->isVisible(), 5000);
        QCOMPARE(question()->informativeText(), QStringLiteral("The laser is ON."));
        QTRY_VERIFY_WITH_TIMEOUT(question()->isActiveWindow(), 5000);
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_VERIFY_WITH_TIMEOUT(!question(), 5000);
        QVERIFY(window.isVisible());

        request_close(window);
        QTRY_VERIFY_WITH_TIMEOUT(question() && question()->isVisible(), 5000);
        question()->findChild<QPushButton*>("close_button")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
        QCOMPARE(open_descriptors_on(shown.sim.device()), 0);
    }
};

QTEST_MAIN(TestRealWindow)
#include "test_real_window.moc"
