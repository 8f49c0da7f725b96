// 300 full send cycles through the console's own window against the simulated controller on a
// pseudo-terminal: open descriptors and resident memory must not grow.

#include "base/trace.h"
#include "bench_common.h"
#include "console/main_window.h"
#include "line/serial_line.h"
#include "serial_link/serial_facility.h"
#include "support/simulator_process.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

int open_descriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

int main(int argc, char* argv[])
{
    use_offscreen_screen();
    QApplication app(argc, argv);
    trace::set_sink([](const QString&) {});
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 300;

    SimulatorProcess sim;
    if (!sim.started())
        qFatal("the simulator did not start");
    const QString device = sim.device();

    SerialLine line(system_serial_facility(), {device});
    ConsoleServices services;
    services.line = &line;
    MainWindow window(false, services);
    window.show();
    settle(window);
    auto* entry = window.findChild<QLineEdit*>("command_entry");
    auto* send = window.findChild<QPushButton*>("send_button");
    auto* received = window.findChild<QPlainTextEdit*>("received_pane");

    // One cycle first, so that what is allocated once is not counted as growth.
    entry->setText("version?");
    send->click();
    settle(window);
    window.clear_received();
    const int fds_before = open_descriptors();
    const double rss_before = resident_mib();
    const char* commands[] = {"version?", "ld=1", "te?", "state?", "f=1000", "help?"};
    for (int i = 0; i < cycles; ++i) {
        entry->setText(commands[i % 6]);
        send->click();
        settle(window);
        if (received->toPlainText().startsWith("Error"))
            qFatal("cycle %d failed: %s", i, qPrintable(received->toPlainText().left(80)));
        window.clear_received(); // the pane itself may grow; the cycle must not
    }
    const int fds_after = open_descriptors();
    const double rss_after = resident_mib();
    print_row(QStringLiteral("soak: open descriptors before / after %1 cycles").arg(cycles),
              fds_after - fds_before, "fds", "0 growth");
    std::printf("    (%d before, %d after)\n", fds_before, fds_after);
    print_row("soak: resident memory growth", rss_after - rss_before, "MiB", "< 1 MiB");
    std::printf("    (%.2f MiB before, %.2f MiB after)\n", rss_before, rss_after);
    return 0;
}
