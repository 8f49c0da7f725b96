#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QSlider;

// The Debug box: the Debug check box, and the timeout and wait sliders with their labels,
// which only Debug mode unlocks.
class DebugTimingBox : public QFrame {
    Q_OBJECT

public:
    DebugTimingBox();

    bool debug() const;
    double timeout_s() const;
    double wait_s() const;

    // Puts both sliders back to the standard timing.
    void reset_timing();
    void set_timing_enabled(bool enabled);

signals:
    void debug_toggled(bool on);

private:
    QCheckBox* debug_check_box_ = nullptr;
    QLabel* timeout_label_ = nullptr;
    QSlider* timeout_slider_ = nullptr;
    QLabel* wait_label_ = nullptr;
    QSlider* wait_slider_ = nullptr;
};
