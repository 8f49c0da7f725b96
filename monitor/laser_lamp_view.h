#pragma once

#include "monitoring/laser_lamp.h"

#include <QFrame>

class QLabel;

// The laser's state at the top of the Monitor, larger than anything else in it: amber with a
// warning sign and "LASER ON" when on (never green: on is not good), grey "LASER OFF", or an
// outline "LASER STATE UNKNOWN" with the reason. Beneath, the controller's state? text when it
// is watched. Its accessible name is "Laser", its description "on", "off" or
// "unknown: <reason>".
class LaserLampView : public QFrame {
    Q_OBJECT

public:
    explicit LaserLampView(QWidget* parent = nullptr);

    void show_lamp(const LaserLamp& lamp);
    QSize minimumSizeHint() const override;
    // The state? text; empty: not watched, and the line takes no room.
    void show_state_text(const QString& text);

private:
    QLabel* icon_label_;
    QLabel* text_label_;
    QLabel* reason_label_;
    QLabel* state_label_;
    std::optional<LaserLamp> shown_;
};
