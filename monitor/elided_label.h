#pragma once

#include <QLabel>

// A line of status that keeps its place: one line high whatever it says, as narrow as the window
// lets it be, its text cut where it does not fit (in the middle at first, so that a long file
// path keeps its name) and told whole in its tooltip. text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& object_name, Qt::TextElideMode cut = Qt::ElideMiddle,
                         QWidget* parent = nullptr);

    void set_status(const QString& text);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode cut_;
};
