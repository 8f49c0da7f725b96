// The main window's information windows: Help, Commands and About, each open at most once.

#include "commands/command_list.h"
#include "console/control_texts.h"
#include "console/main_window.h"
#include "console/window_placement.h"
#include "info/help_file.h"

#include <QLabel>

void MainWindow::open_help_window()
{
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
        QLabel* label = make_text_label(commands_text(command_catalogue()));
        auto* window = new InfoWindow(this, QStringLiteral("commands_window"),
                                      QStringLiteral("TAVRO remote commands"), label);
        describe_controls(*window);
        // Fitted to its lines, which wrap on a screen narrower than the commands line.
        window->ensurePolished();
        const QSize unwrapped = window->sizeHint();
        label->setWordWrap(true);
        place_window(*window, {scaling().x0, dpi_aware_ ? 250 : 150},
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
        const int x0 = scaling().x0;
        const int w = scaling().w;
        const int y0 = scaling().y0;
        if (dpi_aware_)
            place_window(*window, {x0 + w + 50, y0}, QSize(700, 700));
        else
            place_window(*window, {x0 + w + 30, y0}, QSize(600, 600));
        return window;
    });
}
