// Save Received of a Received pane holding 100k lines: the median time of one save, and how long
// of it the window's thread is held: taking the pane's text, as the file is written on the
// save's own thread.
// Prints figures only; a slow result is for a person to judge, not a failure.

#include "base/trace.h"
#include "bench_common.h"
#include "console/main_window.h"
#include "line/serial_line.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr int pane_lines = 100'000;
constexpr int runs = 15;

// Lines like the controller's replies, with a non-ASCII character as ISO 8859-1 brings in.
QString pane_text()
{
    QString text;
    text.reserve(pane_lines * 32);
    for (int i = 0; i < pane_lines; ++i)
        text += QStringLiteral("T%1 = %2.%3 \u00b0C, P = 0.5 mW\n")
                    .arg(i % 4)
                    .arg(20 + i % 17)
                    .arg(i % 10);
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    use_offscreen_screen();
    QApplication app(argc, argv);
    trace::set_sink([](const QString&) {}); // standard output carries the figures only

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("bench_save: no temporary directory\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    SerialLine line(std::make_shared<NoSerialPorts>(), {});
    ConsoleServices services;
    services.line = &line;
    services.ask_log_path = [&path](QWidget*, const std::function<void(const QString&)>& chosen) {
        chosen(path);
    };
    MainWindow window(false, services);
    settle(window);
    window.display_output(DisplayMode::Override, pane_text());

    std::vector<double> times_ms;
    std::vector<double> held_ms;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        window.save_file();
        held_ms.push_back(ms_since(start));
        settle(window);
        times_ms.push_back(ms_since(start));
    }
    print_row(QStringLiteral("save of %1 lines (%2 MB), median of %3")
                  .arg(pane_lines)
                  .arg(QFileInfo(path).size() / 1e6, 0, 'f', 2)
                  .arg(runs),
              median(times_ms), "ms", "at most 50 ms");
    print_row(QStringLiteral("of which the window's thread is held, median"), median(held_ms), "ms",
              "");
    return 0;
}
