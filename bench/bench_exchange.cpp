// One whole exchange with the simulated controller on a pseudo-terminal: the time it takes
// above its floor (the wait plus one silence timeout), and the longest stretch the window goes
// unpainted during a long Debug exchange.

#include "base/trace.h"
#include "base/waiting.h"
#include "bench_common.h"
#include "console/main_window.h"
#include "qt_serial/qt_serial_facility.h"
#include "serial_link/link_settings.h"
#include "serial_link/serial_link.h"
#include "simulator_process.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

double exchange_overhead_ms()
{
    Simulator sim;
    QtSerialFacility facility({paint_slice, keep_painted});
    SerialLink link(facility, {}, [](const QString& text) { qFatal("%s", qPrintable(text)); });
    constexpr double wait_s = 0.1;
    const double floor_ms = (wait_s + standard_timeout_s) * 1000.0;
    std::vector<double> overheads;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        auto port = link.open_serial(sim.device(), standard_timeout_s, [](const QString&) {});
        link.send_command(*port, QStringLiteral("ld=1"));
        wait_painted(std::chrono::duration<double>(wait_s));
        const auto reply = link.get_output(*port);
        port->close();
        overheads.push_back(ms_since(start) - floor_ms);
        if (!reply || reply->lines != QByteArrayList{"done\r\n"})
            qFatal("unexpected reply");
    }
    return median(overheads);
}

double longest_paint_gap_ms()
{
    Simulator sim({"--mode", "silent"});
    QtSerialFacility facility({paint_slice, keep_painted});
    ConsoleServices services;
    services.facility = &facility;
    services.pinned_ports = {sim.device()};
    MainWindow window(false, services);
    window.show();
    window.findChild<QCheckBox*>("debug_check_box")->click();
    window.findChild<QSlider*>("timeout_slider")->setValue(900); // 9 s timeout

    // Ask for a repaint all the time and note when each one happens.
    auto* pane = window.findChild<QPlainTextEdit*>("received_pane")->viewport();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, pane, [pane] { pane->update(); });
    ticker.start(2);
    struct PaintLog : QObject {
        std::vector<Clock::time_point> at;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                at.push_back(Clock::now());
            return false;
        }
    } paints;
    pane->installEventFilter(&paints);

    window.findChild<QLineEdit*>("command_entry")->setText(QStringLiteral("version?"));
    const auto start = Clock::now();
    paints.at.push_back(start);
    window.findChild<QPushButton*>("send_button")->click();
    paints.at.push_back(Clock::now());
    double longest = 0;
    for (size_t i = 1; i < paints.at.size(); ++i)
        longest = std::max(
            longest,
            std::chrono::duration<double, std::milli>(paints.at[i] - paints.at[i - 1]).count());
    return longest;
}

} // namespace

int main(int argc, char* argv[])
{
    use_offscreen_screen();
    QApplication app(argc, argv);
    trace::set_sink([](const QString&) {});
    print_row("exchange overhead above wait + timeout (median of 20)", exchange_overhead_ms(), "ms",
              "<= 1 ms");
    print_row("longest paint gap, Debug exchange, 9 s timeout", longest_paint_gap_ms(), "ms",
              "<= 50 ms");
    return 0;
}
