#pragma once

#include <QLabel>

// A label for text as the controller or the operator wrote it, never read as rich text.
inline QLabel* make_label(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}
