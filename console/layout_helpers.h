#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

// Small builders for the main window's nested frames and its buttons.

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

// A layout nested in another in the place of a plain widget holding it. It takes any size the
// outer layout gives it, as that widget would, and centres a widget that cannot grow as that
// widget's layout would. A layout, not a widget: a widget more is made, styled and shown at
// every start.
template <typename Layout> class HoldingLayout : public Layout {
public:
    HoldingLayout() { this->setContentsMargins(0, 0, 0, 0); }
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX}; }
};

inline QVBoxLayout* column_in_place(int spacing = 0)
{
    auto* layout = new HoldingLayout<QVBoxLayout>;
    layout->setSpacing(spacing);
    return layout;
}

inline QHBoxLayout* row_in_place(int spacing = 0)
{
    auto* layout = new HoldingLayout<QHBoxLayout>;
    layout->setSpacing(spacing);
    return layout;
}

// One widget with the given outer spacing around it, for the layout it is added to.
inline QLayout* padded(QWidget* child, int horizontal, int vertical)
{
    QVBoxLayout* layout = column_in_place();
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    layout->addWidget(child);
    return layout;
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

// A push button at least 11 characters wide, and never narrower than its longest line. One out
// of the Tab order is still clicked with the mouse.
inline QPushButton* make_button(const QString& text, const char* name, bool in_traversal = true)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    const int text_width = button->fontMetrics().size(0, text).width();
    button->setFixedWidth(std::max(char_width(*button, 11), text_width) + 16);
    button->setAutoDefault(false);
    if (!in_traversal)
        button->setFocusPolicy(Qt::NoFocus);
    return button;
}
