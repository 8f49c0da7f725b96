#pragma once

#include <QSlider>

// The timing sliders hold hundredths of a second, so that a value such as 0.25 is exactly the
// number the operator reads.
inline constexpr int slider_steps_per_second = 100;

inline double slider_seconds(const QSlider& slider)
{
    return slider.value() / double(slider_steps_per_second);
}

inline void set_slider_seconds(QSlider& slider, double seconds)
{
    slider.setValue(qRound(seconds * slider_steps_per_second));
}
