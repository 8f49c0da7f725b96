/*
 * Opens the secondary windows on request, all as children of the main window given in the context.
 * Help, Commands and About each hand a building function to their own SingleWindow, while the
 * Monitor is held by a plain pointer and built when that is null. Places are worked out from the
 * main window's geometry, which is asked for through a callback while a window is being built. The
 * catalogue is held by pointer, so it must still exist when Commands is opened.
 */
#include "console/secondary_windows.h"

#include "console/control_texts.h"
#include "console/window_placement.h"
#include "info/help_file.h"
#include "monitor/kept_settings.h"

#include <QLabel>

SecondaryWindows::SecondaryWindows(Context context)
    : context_(std::move(context))
{
}

void SecondaryWindows::open_help()
{
    help_.open([this] {
        auto* window = new InfoWindow(context_.parent, QStringLiteral("help_window"),
                                      QStringLiteral("Help"), make_text_label(help_text()));
        describe_controls(*window);
        place_window(*window, {25, 50});
        return window;
    });
}

void SecondaryWindows::open_commands()
{
    commands_.open([this] {
        QLabel* label = make_text_label(commands_text(*context_.catalogue));
        auto* window = new InfoWindow(context_.parent, QStringLiteral("commands_window"),
                                      QStringLiteral("TAVRO remote commands"), label);
        describe_controls(*window);
        // Fitted to its lines, which wrap on a screen narrower than the commands line.
        window->ensurePolished();
        // Measured before wrapping is switched on, because a wrapping label no longer asks for the
        // full width of its longest line.
        const QSize unwrapped = window->sizeHint();
        label->setWordWrap(true);
        place_window(*window, {context_.main_geometry().x0, context_.dpi_aware ? 250 : 150},
                     in_physical_pixels(unwrapped));
        return window;
    });
}

void SecondaryWindows::open_about()
{
    about_.open([this] {
        auto* text = new AboutText;
        text->setAccessibleName(QLatin1String(about_text_accessible_name));
        auto* window = new InfoWindow(context_.parent, QStringLiteral("about_window"),
                                      QStringLiteral("About"), text);
        describe_controls(*window);
        // Each value asks the screen afresh, as the main window's own placement does.
        const int x0 = context_.main_geometry().x0;
        const int w = context_.main_geometry().w;
        const int y0 = context_.main_geometry().y0;
        // With the main window at 200 and 1000 wide, the left edge is 1250 when DPI aware and 1230
        // when not.
        if (context_.dpi_aware)
            place_window(*window, {x0 + w + 50, y0}, QSize(700, 700));
        else
            place_window(*window, {x0 + w + 30, y0}, QSize(600, 600));
        return window;
    });
}

void SecondaryWindows::open_monitor()
{
    if (monitor_ == nullptr) {
        monitor_ = new MonitorWindow(context_.parent, context_.monitor_services);
        describe_controls(*monitor_);
        // A kept geometry wins over the default place. It is looked up only when the Monitor is
        // built, so a later opening leaves the window where the operator moved it.
        if (const std::optional<QRect> kept = load_monitor_settings().geometry) {
            restore_window(*monitor_, *kept);
        } else {
            const WindowGeometry geometry = context_.main_geometry();
            // Without a kept geometry the Monitor overlaps the main window, 40 to the right and 40
            // down, and asks for at least 1100 by 760 before conversion to physical pixels.
            place_window(*monitor_, {geometry.x0 + 40, geometry.y0 + 40},
                         in_physical_pixels(monitor_->sizeHint().expandedTo(QSize(1100, 760))));
        }
    }
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
}
