// Start-up of the TAVRO serial console.

#include "base/desktop_bus.h"
#include "base/messages.h"
#include "base/platform.h"
#include "base/termination_signals.h"
#include "base/trace.h"
#include "base/version.h"
#include "console/main_window.h"
#include "console/settings_home.h"
#include "console/theme.h"
#include "qt_serial/serial_ports.h"
#include "serial_link/serial_facility.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QStorageInfo>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// Whether the command line only asks for text (--help, --version), which needs no display.
bool asks_for_text_only(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-h" || argument == "--help" || argument == "--help-all" ||
            argument == "-v" || argument == "--version")
            return true;
    }
    return false;
}

// Where the save dialog opens: "/" here, the current drive's root on Windows.
QString root_of_current_drive()
{
#ifdef Q_OS_WIN
    return QStorageInfo(QDir::currentPath()).rootPath();
#else
    return QStringLiteral("/");
#endif
}

// What a save dialog asks for.
struct SavePathDialog {
    QString title;
    QString folder;
    QString suffix;
    QString filter;
    bool appends = false; // the file is added to, so choosing one that exists needs no warning
};

// Asks for a file to write with a dialog, window-modal and without an event loop of its own:
// the console goes on meanwhile. `chosen` gets the path, or nothing when cancelled.
void ask_save_path(QWidget* parent, const SavePathDialog& asked,
                   std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, asked.title, asked.folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, asked.appends);
    dialog->setDefaultSuffix(asked.suffix);
    dialog->setNameFilters({asked.filter, QStringLiteral("all files (*)")});
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        chosen(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
    });
    dialog->open();
}

// Sets a session bus that does not answer aside before Qt would wait on it, and says so.
void set_silent_desktop_bus_aside()
{
    if (probe_desktop_bus(session_bus_address()) != BusProbe::Silent)
        return;
    set_desktop_bus_aside();
    std::fputs(message::desktop_bus_silent(desktop_bus_bound.count()).toLocal8Bit().constData(),
               stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    // Until the event loop runs, a stop signal ends the program at once: Qt's start can wait
    // long on the desktop, and nothing is open yet.
    end_at_once_on_ending_signals();
    ignore_broken_pipes(); // before the first trace line

    // Trace lines wait until the command line is read, so that --help and --version print their
    // text alone; then they go to standard output as every later line does.
    QStringList early_trace;
    const trace::Sink trace_output =
        trace::set_sink([&early_trace](const QString& line) { early_trace.append(line); });

    const bool dpi_aware = dpi(); // before any window exists
    precise_timers();             // so that a wait and a silence end on time

    if (!asks_for_text_only(argc, argv))
        set_silent_desktop_bus_aside();
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "minimal");
    // The menu bar stays in the window, as on Windows: asking the desktop for a global one costs
    // a round trip on the session bus at every start.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(argc, argv);
    apply_theme_text(app, console_theme);
    std::optional<TerminationSignals> ending_signals;
    QApplication::setApplicationName(QStringLiteral("TAVRO Serial Console"));
    QApplication::setApplicationVersion(QLatin1String(tavro_version));
    if (const std::optional<QString> told = settle_settings_home())
        std::fputs(told->toLocal8Bit().constData(), stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends commands to a TAVRO laser controller over a serial line."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port_option(
        QStringLiteral("port"),
        QStringLiteral("Puts DEVICE first in the port list, for ports the system does not list "
                       "(pseudo-terminals, virtual pairs). May be given several times."),
        QStringLiteral("DEVICE"));
    parser.addOption(port_option);
    parser.process(app);
    trace::set_sink(trace_output);
    for (const QString& line : std::as_const(early_trace))
        trace_output(line);

    SerialLine line(system_serial_facility(), parser.values(port_option));
    ConsoleServices services;
    services.line = &line;
    services.ports_mark = serial_ports_mark;
    // Its text was put on before the first widget; the window adds the sheet before its controls.
    services.apply_theme = [&app] { apply_theme_sheet(app, console_theme); };
    services.ask_log_path = [](QWidget* parent, std::function<void(const QString&)> chosen) {
        ask_save_path(parent,
                      {"Create Log File", root_of_current_drive(), "txt", "text files (*.txt)"},
                      std::move(chosen));
    };
    services.ask_reading_log_path = [](QWidget* parent, const QString& folder,
                                       std::function<void(const QString&)> chosen) {
        // Rows are appended to a file that exists: nothing in it is replaced.
        ask_save_path(parent, {"Log Readings To File", folder, "csv", "CSV files (*.csv)", true},
                      std::move(chosen));
    };

    MainWindow root(dpi_aware, services);
    // Once the event loop runs, SIGINT, SIGTERM and SIGHUP end the program as a close of its
    // window does, also during an exchange, which stops with the port closed; the status tells
    // which signal it was. A close the program makes asks nothing: only the operator's, from the
    // desktop, may ask first.
    std::optional<int> signal_status;
    QTimer::singleShot(0, &root, [&ending_signals, &root, &signal_status] {
        ending_signals.emplace();
        QObject::connect(&*ending_signals, &TerminationSignals::arrived, &root,
                         [&root, &signal_status](int signal_number) {
                             signal_status = TerminationSignals::exit_status(signal_number);
                             root.close();
                             QCoreApplication::exit(*signal_status);
                         });
    });
    root.show();
    const int status = QApplication::exec();
    return signal_status.value_or(status);
}
