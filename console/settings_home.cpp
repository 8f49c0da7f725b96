#include "console/settings_home.h"

#include <QCoreApplication>
#include <QSettings>

void settle_settings_home()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quellwave"));
    QSettings settings;
    if (!settings.allKeys().isEmpty())
        return;
    // Where Qt kept them while the program named no organisation.
    const QSettings earlier(QSettings::UserScope, QStringLiteral("Unknown Organization"),
                            QCoreApplication::applicationName());
    for (const QString& key : earlier.allKeys())
        settings.setValue(key, earlier.value(key));
}
