/*
 * Applies the table of accessible names and tooltips to the controls a window already has.
 */
#include "console/control_texts.h"

#include <QWidget>

void describe_controls(QWidget& window)
{
    for (const ControlText& text : control_texts) {
        // Searches all descendants; a name the window lacks matches nothing, so one table serves
        // several windows.
        for (QWidget* control : window.findChildren<QWidget*>(QLatin1String(text.object_name))) {
            if (text.accessible_name)
                control->setAccessibleName(QLatin1String(text.accessible_name));
            if (text.tooltip)
                control->setToolTip(QLatin1String(text.tooltip));
        }
    }
}
