#pragma once

#include <QStyle>
#include <QVariant>
#include <QWidget>

// Sets a property the style sheet looks at, and restyles the widget when it changed.
inline void set_style_flag(QWidget& widget, const char* property, bool on)
{
    if (widget.property(property).toBool() == on)
        return;
    widget.setProperty(property, on);
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
}
