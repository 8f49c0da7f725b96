#pragma once

#include "commands/reading.h"

#include <QString>
#include <QStringList>

// The settings a snapshot puts back: those with a query of the same name, in the order they
// are set. load, save and store are never sent: they would replace what is restored.
QStringList restored_settings();

// The queries whose replies name the controller a snapshot was taken from.
QStringList serial_queries();

// The text sent for a reading's value: "te=" followed by this.
QString value_text(const Reading& reading);

// Whether a reading holds the value a setting command asked for (the text after its "=").
bool reads_as_set(const Reading& reading, const QString& set_text);

// For a setting command ("te=30"): the name it sets, when there is a query of that name.
QString setting_name(const QString& command);
