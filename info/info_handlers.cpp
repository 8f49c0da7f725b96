// PLACEHOLDER, replaced by the information windows.
#include "console/main_window.h"
void MainWindow::help_menu() {}
void MainWindow::commands_menu() {}
void MainWindow::about_menu() {}
