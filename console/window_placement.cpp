/*
 * Measures screens in physical pixels and sets the size and position of top-level windows. Both
 * placing functions polish the window, gather its minimum size and frame margins, leave the
 * decision to final_placement or restored_placement, and apply the result with resize and move.
 * place_window takes its request in physical pixels, while restore_window works in Qt's units
 * throughout.
 */
#include "console/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

ScreenArea screen_area(const QScreen& screen)
{
    return {screen.geometry(), screen.availableGeometry(), screen.devicePixelRatio()};
}

ScreenMetrics screen_metrics(const QScreen& screen)
{
    // Qt measures in device-independent pixels; the console's geometry is in physical ones.
    const double ratio = screen.devicePixelRatio();
    ScreenMetrics metrics;
    metrics.width = qRound(screen.geometry().width() * ratio);
    metrics.height = qRound(screen.geometry().height() * ratio);
    // With 96 logical dots per inch at a ratio of 1.5 this is 144, so a point below is 2 pixels.
    metrics.pixels_per_inch = screen.logicalDotsPerInch() * ratio;
    metrics.color_depth = screen.depth();
    metrics.visual_class = visual_class_for_depth(screen.depth());
    metrics.pixels_per_point = metrics.pixels_per_inch / 72.0;
    return metrics;
}

QSize in_physical_pixels(QSize device_independent)
{
    return device_independent * QGuiApplication::primaryScreen()->devicePixelRatio();
}

namespace {

QMargins frame_margins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    // QRect's right and bottom lie one pixel inside the true edge, but on both rectangles, so the
    // difference is exact. Equal rectangles give zero margins.
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

} // namespace

void place_window(QWidget& window, QPoint top_left, std::optional<QSize> size)
{
    const ScreenArea screen = screen_area(*QGuiApplication::primaryScreen());
    window.ensurePolished(); // the theme's fonts decide the sizes asked for below
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    // The content's own size is in device-independent pixels already.
    const QSize physical_size = size.value_or(window.sizeHint() * screen.device_pixel_ratio);
    const QMargins frame = frame_margins(window);
    WindowPlacement placement =
        final_placement(QRect(top_left, physical_size), minimum, screen, frame);
    // Content that wraps takes the height its width needs, the width being narrowed to the
    // screen where it had to.
    if (window.hasHeightForWidth()) {
        // The second pass starts from the width the first one settled. At ratio 1.5, a width of
        // 400 needing a height of 300 is requested as 600 by 450, with 400 by 300 as the minimum.
        const QSize wrapped(placement.size.width(), window.heightForWidth(placement.size.width()));
        placement = final_placement(QRect(top_left, wrapped * screen.device_pixel_ratio), wrapped,
                                    screen, frame);
    }
    window.resize(placement.size);
    window.move(placement.position);
}

void restore_window(QWidget& window, const QRect& kept)
{
    // No screen holds the centre when, for instance, the monitor it was on is gone.
    const QScreen* screen = QGuiApplication::screenAt(kept.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    window.ensurePolished();
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    const WindowPlacement placement =
        restored_placement(kept, minimum, screen_area(*screen), frame_margins(window));
    window.resize(placement.size);
    window.move(placement.position);
}
