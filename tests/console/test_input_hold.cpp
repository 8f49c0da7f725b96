// During a send cycle the windows repaint, but what the operator types or clicks meanwhile is
// handled after the cycle, in the order made. Needs a real X server (run under xvfb-run) and
// xdotool to type as the operator would.

#include "base/waiting.h"
#include "console/main_window.h"
#include "qt_serial/qt_serial_facility.h"
#include "simulator_process.h"
#include "support/real_console.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <xcb/xcb.h>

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

class TestInputHold : public QObject {
    Q_OBJECT

private slots:
    void input_and_close_during_a_cycle_wait_for_its_end()
    {
        Simulator sim({"--mode", "silent"});
        QVERIFY(sim.started());

        QPlainTextEdit* transmitted = nullptr;
        QLineEdit* entry = nullptr;
        WindowWatch watch;
        watch.device = sim.device();
        MainWindow* main_window = nullptr;
        bool typed = false;
        QString seen_during_cycle;
        const auto keep_painted_and_watch = [&] {
            if (!typed) {
                typed = true;
                watch.paints = 0;
                transmitted->viewport()->update();
                QCOMPARE(QProcess::execute("xdotool", {"type", "--delay", "0", "ld=1"}), 0);
                QCOMPARE(QProcess::execute("xdotool", {"key", "Return"}), 0);
                request_close(*main_window);
            }
            keep_painted();
            seen_during_cycle = entry->text() + '|' + transmitted->toPlainText();
        };
        QtSerialFacility facility({paint_slice, keep_painted_and_watch});
        ConsoleServices services;
        services.facility = &facility;
        services.pinned_ports = {sim.device()};
        services.pause = [&](std::chrono::duration<double> wait) {
            wait_for(wait, keep_painted_and_watch);
        };
        MainWindow window(false, services);
        main_window = &window;
        transmitted = window.findChild<QPlainTextEdit*>("transmitted_pane");
        entry = window.findChild<QLineEdit*>("command_entry");
        transmitted->viewport()->installEventFilter(&watch);
        window.installEventFilter(&watch);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        entry->setFocus();

        entry->setText("version?");
        window.findChild<QPushButton*>("send_button")->click();
        QVERIFY(typed);
        QVERIFY2(watch.paints > 0, "the window repainted during the cycle");
        QVERIFY(window.isVisible());
        QCOMPARE(seen_during_cycle, QStringLiteral("|version?\n"));
        QCOMPARE(entry->text(), QString());

        // Once the cycle is over, the typed command arrives and Return sends it; the close
        // request comes last, with the port closed.
        QTRY_COMPARE_WITH_TIMEOUT(transmitted->toPlainText(), QStringLiteral("ld=1\nversion?\n"),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
        QCOMPARE(watch.descriptors_at_close, 0);
    }
};

QTEST_MAIN(TestInputHold)
#include "test_input_hold.moc"
