// The main window's menu bar and the windows it opens: Help, Commands, About and the Monitor.

#include "console/main_window.h"

#include "console/control_texts.h"
#include "console/window_placement.h"
#include "info/help_file.h"
#include "monitor/monitor_window.h"

#include <QLabel>
#include <QMenuBar>

// Each action sits on the bar itself instead of in a drop-down menu, so one click opens its
// window. A second call would add the four entries again, since nothing here looks for existing
// ones.
void MainWindow::build_menu_bar()
{
    QMenuBar* menu_bar = menuBar();
    menu_bar->setObjectName(QStringLiteral("menu_bar"));
    connect(menu_bar->addAction(QStringLiteral("Help")), &QAction::triggered, this,
            &MainWindow::open_help_window);
    connect(menu_bar->addAction(QStringLiteral("Commands")), &QAction::triggered, this,
            &MainWindow::open_commands_window);
    connect(menu_bar->addAction(QStringLiteral("About")), &QAction::triggered, this,
            &MainWindow::open_about_window);
    connect(menu_bar->addAction(QStringLiteral("Monitor")), &QAction::triggered, this,
            &MainWindow::open_monitor_window);
}

void MainWindow::open_help_window()
{
    // The window is built within the callable and handed back to help_window_, with its controls
    // described and its place set before it is returned.
    help_window_.open([this] {
        auto* window = new InfoWindow(this, QStringLiteral("help_window"), QStringLiteral("Help"),
                                      make_text_label(help_text()));
        describe_controls(*window);
        place_window(*window, {25, 50});
        return window;
    });
}

void MainWindow::open_commands_window()
{
    commands_window_.open([this] {
        QLabel* label = make_text_label(commands_text(catalogue_));
        auto* window = new InfoWindow(this, QStringLiteral("commands_window"),
                                      QStringLiteral("TAVRO remote commands"), label);
        describe_controls(*window);
        // Fitted to its lines, which wrap on a screen narrower than the commands line.
        window->ensurePolished();
        // The size is read while the label does not wrap yet, so its width is that of the longest
        // line. Once wrapping is on, the label's hint is a narrower compromise, and the window
        // would open with broken lines.
        const QSize unwrapped = window->sizeHint();
        label->setWordWrap(true);
        place_window(*window, {placement_geometry().x0, dpi_aware_ ? 250 : 150},
                     in_physical_pixels(unwrapped));
        return window;
    });
}

void MainWindow::open_about_window()
{
    about_window_.open([this] {
        auto* text = new AboutText;
        text->setAccessibleName(QLatin1String(about_text_accessible_name));
        auto* window =
            new InfoWindow(this, QStringLiteral("about_window"), QStringLiteral("About"), text);
        describe_controls(*window);
        // Each value asks the screen afresh, as the main window's own placement does.
        const int x0 = placement_geometry().x0;
        const int w = placement_geometry().w;
        const int y0 = placement_geometry().y0;
        // The window goes to the right of the main one: with x0 = 100 and w = 800 it starts at 950
        // when DPI aware, otherwise at 930.
        if (dpi_aware_)
            place_window(*window, {x0 + w + 50, y0}, QSize(700, 700));
        else
            place_window(*window, {x0 + w + 30, y0}, QSize(600, 600));
        return window;
    });
}

// Builds the Monitor only while monitor_window_ is null and reuses it afterwards, so its place and
// size are set once. The pointer is not reset here, so closing the window must not delete it.
void MainWindow::open_monitor_window()
{
    if (monitor_window_ == nullptr) {
        MonitorServices services;
        services.line = services_.line;
        // The address is passed, not the port's name, so a port chosen later can still be read
        // through it.
        services.selected_port = &port_selection_;
        services.ask_log_path = services_.ask_reading_log_path;
        monitor_window_ = new MonitorWindow(this, std::move(services));
        describe_controls(*monitor_window_);
        const WindowGeometry geometry = placement_geometry();
        // expandedTo takes the larger value in each direction: a hint of 900 by 800 becomes 1100
        // by 800.
        place_window(*monitor_window_, {geometry.x0 + 40, geometry.y0 + 40},
                     in_physical_pixels(monitor_window_->sizeHint().expandedTo(QSize(1100, 760))));
    }
    monitor_window_->show();
    monitor_window_->raise();
    monitor_window_->activateWindow();
}
