/*
 * Arranges widgets in a grid whose column count follows the width given. One routine, lay_out,
 * does the arithmetic for both measuring and placing, so the height promised by heightForWidth is
 * the one setGeometry uses. The layout owns its items until takeAt hands one out.
 */
#include "monitor/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent)
    : QLayout(parent)
{
}

FlowLayout::~FlowLayout()
{
    // takeAt unlinks each item before it is deleted, and its null on an empty list ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return lay_out(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    return largest(&QLayoutItem::minimumSize);
}

QSize FlowLayout::sizeHint() const
{
    return largest(&QLayoutItem::sizeHint);
}

QSize FlowLayout::largest(QSize (QLayoutItem::*size_of)() const) const
{
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo((item->*size_of)());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    lay_out(rect, true);
}

int FlowLayout::lay_out(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // spacing() can be negative when no style supplies one; a negative gap would make the cells
    // overlap.
    const int gap = std::max(0, spacing());
    QList<QLayoutItem*> shown;
    int widest = 1;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        shown.append(item);
        widest = std::max(widest, item->sizeHint().width());
    }
    // With a width of 320, a gap of 10 and a widest item of 100, 330 / 110 gives 3 columns; with
    // just two items shown the clamp gives 2, each (320 - 10) / 2 = 155 wide. As widest starts at
    // 1, the divisor is never zero.
    const int columns =
        std::clamp((area.width() + gap) / (widest + gap), 1, std::max(1, int(shown.size())));
    const int width = std::max(1, (area.width() - gap * (columns - 1)) / columns);
    int y = area.top();
    for (qsizetype first = 0; first < shown.size(); first += columns) {
        const qsizetype end = std::min(shown.size(), first + columns);
        int height = 0;
        for (qsizetype i = first; i < end; ++i) {
            const QLayoutItem* item = shown[i];
            height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(width)
                                                                : item->sizeHint().height());
        }
        if (place) {
            for (qsizetype i = first; i < end; ++i)
                shown[i]->setGeometry(
                    QRect(area.left() + int(i - first) * (width + gap), y, width, height));
        }
        y += height + gap;
    }
    // The loop adds a gap after every row; the last one has no row below it.
    if (!shown.isEmpty())
        y -= gap;
    return y - rect.top() + contentsMargins().bottom();
}
