#pragma once

#include <QString>

class QApplication;

// Applies a colour theme by its name; returns false when no theme of that name is built in.
bool apply_theme(QApplication& app, const QString& name);
