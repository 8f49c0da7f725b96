#pragma once

#include <QComboBox>

// The port selector: as wide as its widest port, so that long device paths stay legible. Qt's
// own policy for that builds the list's popup with the first port; this selector builds it
// when first opened. After its ports change, updateGeometry() lets its layout measure it again.
class PortSelector : public QComboBox {
    Q_OBJECT

public:
    explicit PortSelector(QWidget* parent = nullptr);

    // As Qt measures a selector that follows its items: their widest text, at least the
    // minimum contents length, in the style's frame with its drop-down button.
    QSize sizeHint() const override;
};
