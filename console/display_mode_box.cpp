/*
 * Lets the operator choose whether new output is added to the Received pane or replaces it, and
 * shows the choice in words. The check box is the only store of the mode: both display_mode() and
 * the label are derived from it, so they cannot disagree once the label is refreshed.
 */
#include "console/display_mode_box.h"

#include "console/layout_helpers.h"

#include <QCheckBox>
#include <QLabel>

DisplayModeBox::DisplayModeBox()
{
    make_box(*this, "clear_mode_box", 2);
    auto* mode_column = column(this);
    mode_column->setContentsMargins(3, 3, 3, 3);
    display_mode_label_ = new QLabel;
    display_mode_label_->setObjectName(QStringLiteral("display_mode_label"));
    display_mode_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    display_mode_label_->setMinimumWidth(char_width(*display_mode_label_, 8));
    mode_column->addLayout(padded(display_mode_label_, 10, 0));
    mode_column->addStretch(1);
    clear_check_box_ = new QCheckBox(QStringLiteral("Clear"));
    clear_check_box_->setObjectName(QStringLiteral("clear_check_box"));
    clear_check_box_->setFocusPolicy(Qt::NoFocus);
    mode_column->addLayout(padded(clear_check_box_, 10, 5));
    // The signal's bool is dropped, as the slot takes no argument and reads the check box itself.
    connect(clear_check_box_, &QCheckBox::toggled, this, &DisplayModeBox::show_display_mode);
    // The label was created empty and toggled comes only with a change, so the first text is set
    // here.
    show_display_mode();
}

DisplayMode DisplayModeBox::display_mode() const
{
    return clear_check_box_->isChecked() ? DisplayMode::Override : DisplayMode::Add;
}

void DisplayModeBox::show_display_mode()
{
    display_mode_label_->setText(display_mode() == DisplayMode::Override
                                     ? QStringLiteral("Received\noverriden")
                                     : QStringLiteral("Received\nadded"));
}
