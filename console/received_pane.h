#pragma once

#include "console/text_pane.h"
#include "send_cycle/display_mode.h"

// The Received pane: the newest output on top. An operator who scrolled down to read keeps the
// same lines in view while output arrives.
class ReceivedPane : public TextPane {
    Q_OBJECT

public:
    ReceivedPane();

    void show_output(DisplayMode mode, const QString& text);

    // The pane's text as it is written to a log file.
    QString text_for_saving() const;
};
