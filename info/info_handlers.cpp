// The main window's information windows: Help, Commands and About.

#include "commands/command_list.h"
#include "console/main_window.h"
#include "info/help_file.h"
#include "info/info_windows.h"

#include <QLabel>

namespace {

// The counter says whether the window is open (2) or closed (1).
constexpr int closed = 1;

void discard(QPointer<QWidget>& window)
{
    if (!window)
        return;
    // Deleted once the event loop is back: the request may come from the window's own
    // button or close event.
    window->hide();
    window->deleteLater();
    window.clear();
}

} // namespace

void MainWindow::help_menu()
{
    if (counter_hlp != closed)
        return;
    auto* window = new InfoWindow(this, QStringLiteral("help_window"), QStringLiteral("Help"));
    place(*window, {25, 50});
    window->bind_closing([this] { close_hlp_win(); },
                         [this] { reset_counter(counter_hlp, help_window); });
    window->set_content(make_text_label(help_text()));
    help_window = window;
    show_info_window(*window);
    ++counter_hlp;
}

void MainWindow::commands_menu()
{
    if (counter_cmd != closed)
        return;
    auto* window = new InfoWindow(this, QStringLiteral("commands_window"),
                                  QStringLiteral("TAVRO remote commands"));
    place(*window, {scaling().x0, dpi_awa_ ? 250 : 150});
    window->bind_closing([this] { close_cmd_win(); },
                         [this] { reset_counter(counter_cmd, commands_window); });
    window->set_content(make_text_label(commands_text(c_list())));
    commands_window = window;
    show_info_window(*window);
    ++counter_cmd;
}

void MainWindow::about_menu()
{
    if (counter_about != closed)
        return;
    auto* window = new InfoWindow(this, QStringLiteral("about_window"), QStringLiteral("About"));
    // Each value asks the screen afresh, as the main window's own placement does.
    const int x0 = scaling().x0;
    const int w = scaling().w;
    const int y0 = scaling().y0;
    if (dpi_awa_)
        place(*window, {x0 + w + 50, y0}, QSize(700, 700));
    else
        place(*window, {x0 + w + 30, y0}, QSize(600, 600));
    window->bind_closing([this] { close_about_win(); },
                         [this] { reset_counter(counter_about, about_window); });
    window->set_content(new AboutText);
    about_window = window;
    show_info_window(*window);
    ++counter_about;
}

void MainWindow::close_hlp_win()
{
    counter_hlp = closed;
    discard(help_window);
}

void MainWindow::close_cmd_win()
{
    counter_cmd = closed;
    discard(commands_window);
}

void MainWindow::close_about_win()
{
    counter_about = closed;
    discard(about_window);
}

void MainWindow::reset_counter(int& counter, QPointer<QWidget>& window)
{
    counter = closed;
    discard(window);
}
