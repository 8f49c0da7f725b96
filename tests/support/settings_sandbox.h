#pragma once

#include <QSettings>
#include <QTemporaryDir>

// The program's settings (QSettings) in a directory of the test's own, removed at its end, so
// that a test never reads or writes the user's. Made before any QSettings is.
class SettingsSandbox {
public:
    SettingsSandbox()
    {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, dir_.path());
#ifdef Q_OS_WIN
        // Windows' own format is the registry, which no path moves: files there too.
        QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
    }
    // Forgets every setting kept so far: a test starts from the program's first run.
    void clear() const
    {
        QSettings().clear();
    }

private:
    QTemporaryDir dir_;
};
