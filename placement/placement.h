#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a top-level window opens. The console reckons its windows' geometry in physical
// pixels, counted from the screen's top-left corner (see scaling()); Qt places windows in
// device-independent pixels. No widgets here, so that this builds and is tested anywhere.

// The screen a window opens on, as Qt reports it, in device-independent pixels.
struct ScreenArea {
    QRect geometry;  // the whole screen
    QRect available; // without task bars, docks and panels
    double device_pixel_ratio = 1.0;
};

// What QWidget::move and QWidget::resize take for a top-level window: the top-left corner of
// its frame and the size inside the frame, in device-independent pixels.
struct WindowPlacement {
    QPoint position;
    QSize size;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// A geometry in physical pixels from the screen's top-left corner, in the units and
// coordinates Qt places windows in.
QRect to_device_independent(const QRect& physical, const ScreenArea& screen);

// A window's final placement: the intended geometry (physical pixels, from the screen's
// top-left corner) in Qt's units, grown to the window's minimum size and shrunk, never below
// that minimum, to the available area, about its intended centre; then moved the shortest
// distance that puts the window and its frame wholly inside the available area. A window still
// larger than the area keeps its top-left corner inside it, so that its title bar can be reached.
// `minimum` is in device-independent pixels; `frame` is the window frame's width on each side as
// far as the window system has told it (none before a window is first shown on X11).
WindowPlacement final_placement(const QRect& intended, QSize minimum, const ScreenArea& screen,
                                QMargins frame = {});

// Where a window kept at `kept` (the frame's top-left corner and the size inside it, in Qt's
// global device-independent pixels) opens again on `screen`: as it was where it still fits,
// else shrunk (never below `minimum`) and moved the shortest way into the available area, as
// final_placement() places a first opening.
WindowPlacement restored_placement(const QRect& kept, QSize minimum, const ScreenArea& screen,
                                   QMargins frame = {});
