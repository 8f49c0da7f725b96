/*
 * Works out the main window's size and centred position, the logo's size and the visual class name
 * from plain values. Only the screen's width and height enter the position; depth, class and
 * densities are just traced.
 */
#include "placement/geometry.h"

#include "base/trace.h"

namespace {
constexpr QSize large_window{1360, 850};
constexpr QSize small_window{1060, 650};
constexpr QSize logo_drawing{820, 185};
constexpr double large_logo_scale = 0.16666666666666666;
constexpr double small_logo_scale = 0.125;
} // namespace

WindowGeometry scaling(const ScreenMetrics& screen, bool dpi_aware)
{
    trace::line(
        {"color depth=" + QString::number(screen.color_depth) + " (" + screen.visual_class + ")"});
    trace::line({"pixels per inch=" + trace::Item(screen.pixels_per_inch).text()});
    trace::line({"width=", screen.width, " height=", screen.height});
    trace::line({"win_dpi / 72 :", screen.pixels_per_inch / 72.0});
    trace::line({"scaling:", screen.pixels_per_point});

    const QSize size = dpi_aware ? large_window : small_window;
    WindowGeometry geometry;
    geometry.w = size.width();
    geometry.h = size.height();
    // Halves in real numbers, then truncated toward zero: a screen smaller than the window
    // gives a small negative position.
    geometry.x0 = static_cast<int>(screen.width / 2.0 - geometry.w / 2.0);
    // On a screen 1080 high, the 850 high window gets 540 - 425 = 115.
    geometry.y0 = static_cast<int>(screen.height / 2.0 - geometry.h / 2.0);
    return geometry;
}

QSize logo_size(bool dpi_aware)
{
    const double scale = dpi_aware ? large_logo_scale : small_logo_scale;
    // The cast drops the fraction: 136 by 30 with DPI awareness (from 136.67 by 30.83), else 102
    // by 23.
    return {static_cast<int>(scale * logo_drawing.width()),
            static_cast<int>(scale * logo_drawing.height())};
}

QString visual_class_for_depth(int depth)
{
    // Depths 2 to 14 fall to pseudocolor, and 1 or less to staticgray.
    if (depth >= 15)
        return QStringLiteral("truecolor");
    if (depth > 1)
        return QStringLiteral("pseudocolor");
    return QStringLiteral("staticgray");
}
