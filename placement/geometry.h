#pragma once

#include <QSize>
#include <QString>

// What the main window's placement depends on, read off the screen in physical pixels.
struct ScreenMetrics {
    int width = 0;
    int height = 0;
    double pixels_per_inch = 96.0;
    int color_depth = 24;
    QString visual_class = QStringLiteral("truecolor");
    double pixels_per_point = 96.0 / 72.0;
};

// The main window's size and the screen position of its top-left corner, in physical pixels.
struct WindowGeometry {
    int w = 0;
    int h = 0;
    int x0 = 0;
    int y0 = 0;
    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// The main window centred on the screen: 1360 by 850 with DPI awareness, else 1060 by 650.
// Writes five trace lines about the screen at every call.
WindowGeometry scaling(const ScreenMetrics& screen, bool dpi_aware);

// The logo is shown at a fixed fraction of its 820 by 185 drawing.
QSize logo_size(bool dpi_aware);

// The X11 name of a screen's visual class, guessed from its colour depth.
QString visual_class_for_depth(int depth);
