#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, left to right, as many to a row as the width takes: a grid whose
// columns follow the width. Every item is as wide as the widest asks, or wider where fewer
// items fill the row; each row is as high as its highest item needs at that width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;
    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Room for one item, the largest: the height of more rows is heightForWidth's.
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The height the items take in `rect`'s width; placed there when `place`.
    int lay_out(const QRect& rect, bool place) const;
    // The largest size of an item, with the margins.
    QSize largest(QSize (QLayoutItem::*size_of)() const) const;

    QList<QLayoutItem*> items_;
};
