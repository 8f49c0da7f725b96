// Cost of putting one output on top of the Received pane, relayout and paint included, as the
// pane fills up. The pane must not slow down with what it already holds.

#include "base/trace.h"
#include "bench_common.h"
#include "console/main_window.h"
#include "line/serial_line.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QStringList>

int main(int argc, char* argv[])
{
    use_offscreen_screen();
    QApplication app(argc, argv);
    trace::set_sink([](const QString&) {}); // the trace would dominate the figure

    SerialLine line(std::make_shared<NoSerialPorts>(), {});
    ConsoleServices services;
    services.line = &line;
    MainWindow window(false, services);
    window.show();
    settle(window);
    auto* pane = window.findChild<QPlainTextEdit*>("received_pane");

    std::vector<double> medians;
    for (const int lines : {1000, 10000, 100000}) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QStringLiteral("te\t25.0\u00b0C line %1").arg(i));
        pane->setPlainText(text.join(u'\n'));
        QCoreApplication::processEvents();
        std::vector<double> inserted, painted;
        for (int i = 0; i < 201; ++i) {
            const auto start = Clock::now();
            window.display_output(DisplayMode::Add, QStringLiteral("done\n"));
            inserted.push_back(ms_since(start));
            pane->viewport()->repaint();
            painted.push_back(ms_since(start));
        }
        medians.push_back(median(painted));
        print_row(QStringLiteral("display_output alone, pane of %1 lines").arg(lines),
                  median(inserted), "ms", "");
        print_row(QStringLiteral("display_output + paint, pane of %1 lines").arg(lines),
                  medians.back(), "ms", lines == 100000 ? "<= 0.3 ms" : "");
    }
    print_row("ratio 100k / 1k (with paint)", medians[2] / medians[0], "", "<= 1.2");
    return 0;
}
