#pragma once

#include "serial_link/link_settings.h"
#include "serial_link/serial_facility.h"

#include <QString>
#include <QStringList>

// The port list as a bracketed list of quoted names: ['COM3', 'COM4'].
QString port_list_text(const QStringList& ports);

// The port properties pane: four lines of label, tab and value, no line feed after the last.
QString port_properties_text(const LinkSettings& settings);

// The operator's message for a port that could not be opened.
QString open_failure_message(const SerialError& error, const QString& port_name);
