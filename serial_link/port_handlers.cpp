// The main window's handler of the Update Ports button.

#include "console/main_window.h"
#include "serial_link/serial_link.h"

#include <QComboBox>
#include <QLineEdit>

// Refills the port menu and selects its last entry. When no ports are found, the menu keeps its
// old entries; without a listing nothing is displayed either. The caller gets the result in each
// case.
std::optional<QStringList> MainWindow::update_ports()
{
    const std::optional<QStringList> ports = link_->serial_ports();
    if (ports && ports != no_ports) {
        portmenu->clear();
        portmenu->addItems(*ports);
        portmenu->setCurrentIndex(portmenu->count() - 1);
        display_output(display_mode(), QStringLiteral("COM port list updated \n"));
    } else if (ports) {
        display_output(display_mode(), QStringLiteral("Error 1: no COM ports found \n"));
    }
    e_command->setFocus();
    return ports;
}
