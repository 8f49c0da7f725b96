#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

// Small builders for the main window's nested frames.

inline QVBoxLayout* column(QWidget* owner, int spacing = 0)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

inline QHBoxLayout* row(QWidget* owner, int spacing = 0)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A frame holding one widget with the given outer spacing around it.
inline QWidget* padded(QWidget* child, int horizontal, int vertical)
{
    auto* frame = new QWidget;
    auto* layout = column(frame);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    layout->addWidget(child);
    return frame;
}

// Widths in characters count the digit 0, as a text terminal would.
inline int char_width(const QWidget& widget, int chars)
{
    return widget.fontMetrics().horizontalAdvance(u'0') * chars;
}

// A sunken box with a border of the given width.
inline void make_box(QFrame& box, const char* name, int border_width)
{
    box.setObjectName(QLatin1String(name));
    box.setFrameShape(QFrame::Box);
    box.setFrameShadow(QFrame::Sunken);
    box.setLineWidth(border_width);
}
