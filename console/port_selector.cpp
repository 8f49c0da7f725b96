/*
 * Measures the selector from its present items at each call, and leaves the frame and button to
 * the style.
 */
#include "console/port_selector.h"

#include <QStyleOptionComboBox>
#include <QtMath>

#include <algorithm>

PortSelector::PortSelector(QWidget* parent)
    : QComboBox(parent)
{
}

QSize PortSelector::sizeHint() const
{
    const QFontMetrics& metrics = fontMetrics();
    int width = count() == 0 ? 7 * metrics.horizontalAdvance(u'x') : 0;
    for (int i = 0; i < count(); ++i)
        width = std::max(width, metrics.boundingRect(itemText(i)).width());
    // The floor for short names: ten characters with an X 8 pixels wide make 80, so a 60-pixel
    // name still gets 80.
    width = std::max(width, minimumContentsLength() * metrics.horizontalAdvance(u'X'));
    const int height = std::max(qCeil(QFontMetricsF(metrics).height()), 14) + 2;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(width, height), this);
}
