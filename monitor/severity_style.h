#pragma once

#include "alarms/severity.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QStyle;

// How the Monitor shows a severity, after the control room's convention: nothing for normal,
// which stays grey; amber for a warning, red for an alarm; invalid (the value cannot be trusted)
// apart from both, magenta and outlined. A sign and a word always go with the colour.

// The colour of a readout's and a strip's border; invalid for normal.
QColor severity_colour(Severity severity);
// The sign and word shown beside the colour: "⚠ warning", "✖ alarm", "? invalid"; empty for
// normal.
QString severity_mark(Severity severity);
// The icon of the alarm list and the readouts: the style's warning, critical or question sign.
QIcon severity_icon(Severity severity, const QStyle& style);
// The style sheet of a frame in that severity; empty for normal.
QString severity_frame_style(Severity severity, const QString& object_name);
