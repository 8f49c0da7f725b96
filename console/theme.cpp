#include "console/theme.h"

#include "base/trace.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

bool apply_theme(QApplication& app, const QString& name)
{
    QFile sheet(QStringLiteral(":/themes/%1.qss").arg(name));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        trace::line({"theme not found:", name});
        return false;
    }
    // Fusion draws the same on every platform, so the sheet only has to tune colours.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
