// PLACEHOLDER, replaced by saving.
#include "console/main_window.h"
void MainWindow::save_file() {}
