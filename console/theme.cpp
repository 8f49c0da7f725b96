#include "console/theme.h"

#include "base/trace.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

bool apply_theme(QApplication& app, const QString& name)
{
    QFile sheet(QStringLiteral(":/themes/%1.qss").arg(name));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        trace::line({"theme not found:", name});
        return false;
    }
    // Fusion draws the same on every platform, so the sheet only has to tune colours. Where it
    // is in force already (Linux), another one would restyle every widget once more.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
