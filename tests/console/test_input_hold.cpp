// During a send cycle the windows repaint, and what the operator types or clicks meanwhile is
// handled after the cycle, in the order made; Escape and a close of the window end the
// exchange at once. Needs a real X server (run under xvfb-run) and xdotool to type as the
// operator would.

#include "base/waiting.h"
#include "console/main_window.h"
#include "qt_serial/qt_serial_facility.h"
#include "simulator_process.h"
#include "support/real_console.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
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

// Counts paints, and notes how many descriptors were open on the device when a close came.
class WindowWatch : public QObject {
public:
    int paints = 0;
    QString device;
    int descriptors_at_close = -1;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        if (event->type() == QEvent::Close)
            descriptors_at_close = open_descriptors_on(device);
        return false;
    }
};

// A main window over the real facility and the simulator, shown and active; `during_cycle`
// runs between the slices of every wait of a send cycle, before the windows are painted.
struct HeldConsole {
    explicit HeldConsole(const QStringList& simulator_mode)
        : sim(simulator_mode)
        , facility({paint_slice, [this] { return between_slices(); }})
    {
        ConsoleServices services;
        services.facility = &facility;
        services.pinned_ports = {sim.device()};
        services.pause = [this](std::chrono::duration<double> wait) {
            wait_for(wait, [this] { return between_slices(); });
        };
        window = std::make_unique<MainWindow>(false, services);
        watch.device = sim.device();
        window->installEventFilter(&watch);
        transmitted()->viewport()->installEventFilter(&watch);
    }

    bool show()
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        entry()->setFocus();
        return true;
    }

    // Sends the command with the Send button; returns when the cycle is over.
    void send(const QString& command)
    {
        entry()->setText(command);
        cycle_time.start();
        window->findChild<QPushButton*>("send_button")->click();
    }

    bool between_slices()
    {
        if (during_cycle)
            during_cycle();
        return keep_painted();
    }

    QLineEdit* entry() const { return window->findChild<QLineEdit*>("command_entry"); }
    QPlainTextEdit* transmitted() const
    {
        return window->findChild<QPlainTextEdit*>("transmitted_pane");
    }
    QString received() const
    {
        return window->findChild<QPlainTextEdit*>("received_pane")->toPlainText();
    }

    Simulator sim;
    QtSerialFacility facility;
    std::unique_ptr<MainWindow> window;
    WindowWatch watch;
    QElapsedTimer cycle_time;
    std::function<void()> during_cycle;
};

class TestInputHold : public QObject {
    Q_OBJECT

private slots:
    void input_during_a_cycle_waits_for_its_end()
    {
        HeldConsole console({"--mode", "silent"});
        QVERIFY(console.sim.started());
        QVERIFY(console.show());
        bool typed = false;
        QStringList seen_during_cycles; // the entry and the Transmitted pane, as they changed
        console.during_cycle = [&] {
            if (!typed) {
                typed = true;
                console.watch.paints = 0;
                console.transmitted()->viewport()->update();
                QVERIFY(xdotool({"type", "--delay", "0", "ld=1"}));
                QVERIFY(xdotool({"key", "Return"}));
            }
            const QString seen =
                console.entry()->text() + '|' + console.transmitted()->toPlainText();
            if (seen_during_cycles.value(seen_during_cycles.size() - 1) != seen)
                seen_during_cycles.append(seen);
        };

        console.send("version?");
        QVERIFY(typed);
        QVERIFY2(console.watch.paints > 0, "the window repainted during the cycle");

        // Once the cycle is over, the typed command arrives and Return sends it, in a cycle of
        // its own; nothing typed showed during the first one.
        QTRY_COMPARE_WITH_TIMEOUT(console.transmitted()->toPlainText(),
                                  QStringLiteral("ld=1\nversion?\n"), 10000);
        QCOMPARE(seen_during_cycles, (QStringList{"|version?\n", "|ld=1\nversion?\n"}));
        QVERIFY(console.window->isVisible());
    }

    // A device that never falls silent: Escape, or a close of the window, ends the exchange with
    // the reply so far; what is typed around Escape still arrives, and a close drops it.
    void escape_and_close_end_a_dripping_exchange_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Escape") << false;
        QTest::newRow("close") << true;
    }

    void escape_and_close_end_a_dripping_exchange()
    {
        QFETCH(bool, close);
        HeldConsole console({"--mode", "drip", "--gap-ms", "20"});
        QVERIFY(console.sim.started());
        QVERIFY(console.show());
        QElapsedTimer since_asked;
        console.during_cycle = [&] {
            if (since_asked.isValid() || console.cycle_time.elapsed() < 300)
                return;
            QVERIFY(xdotool({"type", "--delay", "0", "ld=1"}));
            if (close) {
                QVERIFY(xdotool({"key", "Return"}));
                request_close(*console.window);
            } else {
                QVERIFY(xdotool({"key", "Escape"}));
            }
            since_asked.start();
            if (!close)
                QVERIFY(xdotool({"type", "--delay", "0", "0"}));
        };

        console.send("version?");
        const qint64 ended_after_ms = since_asked.elapsed();
        QVERIFY(since_asked.isValid());
        qInfo("%s ended the exchange %lld ms after it was asked for",
              close ? "The close" : "Escape", ended_after_ms);
        QCOMPARE(open_descriptors_on(console.sim.device()), 0);

        const QString cancelled = QStringLiteral("Exchange cancelled: the port was closed.\n\n");
        const QString received = console.received();
        QVERIFY2(received.startsWith(cancelled), qPrintable(received.left(200)));
        const QString reply_so_far = received.mid(cancelled.size()).chopped(1);
        QVERIFY(!reply_so_far.isEmpty());
        QVERIFY(drip_text().startsWith(reply_so_far));
        if (close) {
            QVERIFY(!console.window->isVisible());
            QCOMPARE(console.watch.descriptors_at_close, 0);
            QCOMPARE(console.transmitted()->toPlainText(), QStringLiteral("version?\n"));
        } else {
            QTRY_COMPARE(console.entry()->text(), QStringLiteral("ld=10"));
            QVERIFY(console.window->isVisible());
            QCOMPARE(console.transmitted()->toPlainText(), QStringLiteral("version?\n"));
        }
    }
};

QTEST_MAIN(TestInputHold)
#include "test_input_hold.moc"
