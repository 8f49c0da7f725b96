// Start-up of the TAVRO serial console.

#include "console/main_window.h"
#include "console/platform.h"
#include "console/theme.h"
#include "console/waiting.h"
#include "serial_link/qt_serial_facility.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>

// Builds the program in the order its parts depend on each other. The locals are destroyed in
// reverse, so the window goes before the facility it was given and before the QApplication, which
// must outlive every widget.
int main(int argc, char* argv[])
{
    const bool dpi_awa = dpi(); // before any window exists

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVRO Serial Console"));
    QApplication::setApplicationVersion(QStringLiteral("5.0"));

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
    // Ends the program itself on --help, --version or an unknown option, so no window appears
    // then.
    parser.process(app);

    apply_theme(app, QStringLiteral("quellwave"));

    // During a send cycle the windows repaint; the operator's input waits for the cycle's end.
    const auto keep_painted = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Services carries only a pointer to this object, so it has to be declared before the window.
    QtSerialFacility facility(keep_painted);
    ConsoleServices services;
    services.facility = &facility;
    // Holds the devices in the order given, and is empty when the option is absent.
    services.pinned_ports = parser.values(port_option);
    services.pause = [keep_painted](std::chrono::duration<double> wait) {
        wait_for(wait, keep_painted);
    };

    MainWindow root(dpi_awa, services);
    root.show();
    return QApplication::exec();
}
