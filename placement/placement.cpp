#include "placement/placement.h"

#include <QtMath>

#include <algorithm>

namespace {

// The start of a span of `length` moved the shortest distance into the area's span; a span
// longer than the area starts where the area does.
int fit_into(int start, int length, int area_start, int area_length)
{
    const int last_start = area_start + area_length - length;
    return std::max(area_start, std::min(start, last_start));
}

} // namespace

// Qt 6 places top-level windows in device-independent pixels on every platform, so dividing by
// the screen's device pixel ratio is right everywhere:
// - X11 and Wayland: Qt itself scales by QT_SCALE_FACTOR or by Xft.dpi / 96.
// - Windows: the process is DPI aware, either as dpi() set it before Qt started (Qt keeps an
//   awareness the process already has) or as Qt 6 makes it by default. Windows then gives Qt
//   native pixels, and Qt divides them by the screen's ratio, which it passes on unrounded
//   (1.25, 1.5, ...). move() and resize() therefore take native pixels / ratio. Should no
//   awareness be set, Windows shows the process a 96 dpi screen: the ratio is 1 and the
//   division changes nothing, which is right again.
// - macOS: windows are placed in points, the ratio being 2 on Retina screens.
// Qt keeps each screen's top-left corner at its native place and scales only the extent, so the
// position counts from the screen's corner: on a second screen of another DPI it stays on that
// screen.
QRect to_device_independent(const QRect& physical, const ScreenArea& screen)
{
    const double ratio = screen.device_pixel_ratio;
    const QPoint top_left = screen.geometry.topLeft() +
                            QPoint(qRound(physical.x() / ratio), qRound(physical.y() / ratio));
    return {top_left, QSize(qRound(physical.width() / ratio), qRound(physical.height() / ratio))};
}

WindowPlacement final_placement(const QRect& intended, QSize minimum, const ScreenArea& screen,
                                QMargins frame)
{
    const QRect wanted = to_device_independent(intended, screen);
    const QRect& area = screen.available;
    const QSize frame_extent(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = area.size() - frame_extent;
    const QSize size = wanted.size().boundedTo(room).expandedTo(minimum);
    // Grown or shrunk, the window keeps its intended centre: the main window stays centred.
    const QPoint start = wanted.topLeft() + QPoint((wanted.width() - size.width()) / 2,
                                                   (wanted.height() - size.height()) / 2);
    const QSize outer = size + frame_extent;
    return {QPoint(fit_into(start.x(), outer.width(), area.x(), area.width()),
                   fit_into(start.y(), outer.height(), area.y(), area.height())),
            size};
}

WindowPlacement restored_placement(const QRect& kept, QSize minimum, const ScreenArea& screen,
                                   QMargins frame)
{
    // final_placement takes physical pixels from the screen's top-left corner.
    const double ratio = screen.device_pixel_ratio;
    const QPoint from_corner = kept.topLeft() - screen.geometry.topLeft();
    const QRect physical(QPoint(qRound(from_corner.x() * ratio), qRound(from_corner.y() * ratio)),
                         QSize(qRound(kept.width() * ratio), qRound(kept.height() * ratio)));
    return final_placement(physical, minimum, screen, frame);
}
