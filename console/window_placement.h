#pragma once

#include "placement/geometry.h"
#include "placement/placement.h"

#include <QPoint>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

// A screen's extent as Qt reports it.
ScreenArea screen_area(const QScreen& screen);
// The metrics of a screen in physical pixels.
ScreenMetrics screen_metrics(const QScreen& screen);

// A size in Qt's units in physical pixels of the primary screen.
QSize in_physical_pixels(QSize device_independent);

// Places a top-level window on the primary screen, the one MainWindow::placement_geometry()
// measures, before it is shown: its top-left corner at `top_left` and its size `size`, both in
// physical pixels from the screen's top-left corner; without a size, at the size its content asks
// for. The window then opens no smaller than its layout's minimum and wholly inside the screen's
// available area where it fits (see final_placement); content that wraps is as high as its final
// width needs.
void place_window(QWidget& window, QPoint top_left, std::optional<QSize> size = std::nullopt);

// Places a top-level window where it was kept (its frame's top-left corner and inner size, in
// Qt's units): on the screen that holds the kept centre, else the primary one, clamped to that
// screen's available area (restored_placement).
void restore_window(QWidget& window, const QRect& kept);
