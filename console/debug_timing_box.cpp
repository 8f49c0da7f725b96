/*
 * Builds the box that sets the read timeout and the wait, and reports when Debug is switched. The
 * sliders are the only store of both times: the getters convert their positions to seconds, and
 * each change of a slider rewrites its label from the same getter. Locking and resetting the
 * sliders is left to the owner, through set_timing_enabled and reset_timing.
 */
#include "console/debug_timing_box.h"

#include "commands/debug_labels.h"
#include "console/layout_helpers.h"
#include "serial_link/exchange_timing.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace {

// The sliders hold hundredths of a second, so that a value such as 0.25 is exactly the number
// the operator reads.
constexpr int slider_steps_per_second = 100;

double slider_seconds(const QSlider& slider)
{
    // The cast keeps the fraction: position 25 gives 0.25, where integer division would give 0.
    return slider.value() / double(slider_steps_per_second);
}

void set_slider_seconds(QSlider& slider, double seconds)
{
    // Rounded because the product can fall just short of a whole number: 0.29 * 100 is slightly
    // under 29 in binary and would be cut to 28.
    slider.setValue(qRound(seconds * slider_steps_per_second));
}

QSlider* make_slider(const char* name, double min_s, double max_s)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QLatin1String(name));
    // The range is set before the value, since a slider forces its value into the range it has at
    // that moment.
    slider->setRange(qRound(min_s * slider_steps_per_second),
                     qRound(max_s * slider_steps_per_second));
    // An arrow key moves the slider by 10 positions, or 0.1 s, and a page step by a full second.
    slider->setSingleStep(slider_steps_per_second / 10);
    slider->setPageStep(slider_steps_per_second);
    slider->setFixedWidth(95);
    set_slider_seconds(*slider, min_s);
    return slider;
}

QLabel* make_label(const char* name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

DebugTimingBox::DebugTimingBox()
{
    make_box(*this, "debug_box", 2);
    auto* box_column = column(this);
    box_column->setContentsMargins(3, 3, 3, 3);

    auto* grid = new HoldingLayout<QGridLayout>;
    grid->setContentsMargins(5, 0, 5, 0);
    grid->setVerticalSpacing(0);
    timeout_label_ = make_label("timeout_label", timeout_label(standard_timeout_s));
    timeout_slider_ = make_slider("timeout_slider", timeout_min_s, timeout_max_s);
    wait_label_ = make_label("wait_label", wait_label(standard_wait_s));
    wait_slider_ = make_slider("wait_slider", wait_min_s, wait_max_s);
    grid->addWidget(timeout_label_, 0, 0);
    grid->addLayout(padded(timeout_slider_, 5, 0), 1, 0);
    grid->addWidget(wait_label_, 2, 0);
    grid->addLayout(padded(wait_slider_, 10, 0), 3, 0);
    box_column->addLayout(grid, 1);

    debug_check_box_ = new QCheckBox(QStringLiteral("Debug"));
    debug_check_box_->setObjectName(QStringLiteral("debug_check_box"));
    // Clicking the box leaves the keyboard focus where it was.
    debug_check_box_->setFocusPolicy(Qt::NoFocus);
    box_column->addLayout(padded(debug_check_box_, 10, 5));

    connect(timeout_slider_, &QSlider::valueChanged, this,
            [this] { timeout_label_->setText(timeout_label(timeout_s())); });
    connect(wait_slider_, &QSlider::valueChanged, this,
            [this] { wait_label_->setText(wait_label(wait_s())); });
    // Only passes the change on; the sliders stay as they are until set_timing_enabled is called.
    connect(debug_check_box_, &QCheckBox::toggled, this, &DebugTimingBox::debug_toggled);
    // Matches the check box, which starts unticked.
    set_timing_enabled(false);
}

bool DebugTimingBox::debug() const
{
    return debug_check_box_->isChecked();
}

double DebugTimingBox::timeout_s() const
{
    return slider_seconds(*timeout_slider_);
}

double DebugTimingBox::wait_s() const
{
    return slider_seconds(*wait_slider_);
}

void DebugTimingBox::reset_timing()
{
    // The labels follow through the sliders' valueChanged.
    set_slider_seconds(*timeout_slider_, standard_timeout_s);
    set_slider_seconds(*wait_slider_, standard_wait_s);
}

void DebugTimingBox::set_timing_enabled(bool enabled)
{
    // The element type is spelled out because labels and sliders have different pointer types,
    // from which no common one would be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{timeout_label_, timeout_slider_,
                                                            wait_label_, wait_slider_})
        control->setEnabled(enabled);
}
