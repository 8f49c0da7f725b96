// Scales the logo drawing to the sizes the main window shows it at, so that the window need not
// do it at every start: smoothly, from the pixel format a screen pixmap holds, as the window
// would. tools/draw_resources.sh runs it; test_console checks the result against the drawing.
// Usage: scale_logo DRAWING SMALL_PNG LARGE_PNG (without and with DPI awareness)

#include "placement/geometry.h"

#include <QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DRAWING SMALL_PNG LARGE_PNG\n", argv[0]);
        return 2;
    }
    QImage drawing(QString::fromLocal8Bit(argv[1]));
    if (drawing.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    // A raster pixmap holds an opaque drawing as RGB32 and any other premultiplied.
    drawing = drawing.convertToFormat(
        drawing.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (const bool dpi_aware : {false, true}) {
        const char* path = argv[dpi_aware ? 3 : 2];
        const QImage scaled =
            drawing.scaled(logo_size(dpi_aware), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!scaled.save(QString::fromLocal8Bit(path), "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
            return 1;
        }
    }
    return 0;
}
