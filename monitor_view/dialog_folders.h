#pragma once

#include <QString>

// The files the Monitor's dialogs ask for, each kind remembering its own folder: a run's logs,
// its limits and its exported plots tend to live apart.
enum class DialogFiles { ReadingLog, Limits, PlotExport };

// Where a dialog for these files opens: the folder of the last one chosen, kept between runs in
// the program's settings, while it is still there; else the user's documents folder, or the home
// folder where there is none.
QString dialog_folder(DialogFiles files);
// Keeps the folder of `chosen`, a file's path, for the next dialog; an empty path (the dialog
// was cancelled) keeps nothing.
void keep_dialog_folder(DialogFiles files, const QString& chosen);
