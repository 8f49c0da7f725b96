/*
 * Remembers one folder for each kind of file in the program's settings and checks, each time it is
 * asked for, that the folder still exists before it falls back to another.
 */
#include "monitor_view/dialog_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString settings_key(DialogFiles files)
{
    switch (files) {
    case DialogFiles::Limits:
        return QStringLiteral("monitor/folders/limits");
    case DialogFiles::PlotExport:
        return QStringLiteral("monitor/folders/plot_export");
    case DialogFiles::ReadingLog:
        break;
    }
    // Outside the switch, so that every path returns a key.
    return QStringLiteral("monitor/folders/reading_log");
}

} // namespace

QString dialog_folder(DialogFiles files)
{
    const QString kept = QSettings().value(settings_key(files)).toString();
    if (!kept.isEmpty() && QFileInfo(kept).isDir())
        return kept;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void keep_dialog_folder(DialogFiles files, const QString& chosen)
{
    // The file's name is cut off: for "/data/run1/log.csv" the folder kept is "/data/run1".
    if (!chosen.isEmpty())
        QSettings().setValue(settings_key(files), QFileInfo(chosen).absolutePath());
}
