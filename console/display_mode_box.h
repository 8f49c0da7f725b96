#pragma once

#include "send_cycle/display_mode.h"

#include <QFrame>

class QCheckBox;
class QLabel;

// The display mode box: the Clear check box, which decides whether new output is added to the
// Received pane or overrides it, below the label that says which.
class DisplayModeBox : public QFrame {
    Q_OBJECT

public:
    DisplayModeBox();

    DisplayMode display_mode() const;

private:
    void show_display_mode();

    QLabel* display_mode_label_ = nullptr;
    QCheckBox* clear_check_box_ = nullptr;
};
