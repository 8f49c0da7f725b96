/*
 * Stacks the two clear buttons and passes their clicks on as signals; it clears nothing itself,
 * which is left to whoever connects to them.
 */
#include "console/clear_buttons.h"

#include "console/layout_helpers.h"

ClearButtons::ClearButtons()
{
    setObjectName(QStringLiteral("clear_buttons"));
    auto* clear_column = column(this);
    auto* clear_received_button =
        make_button(QStringLiteral("Clear\nReceived"), "clear_received_button", false);
    auto* clear_transmitted_button =
        make_button(QStringLiteral("Clear\nTransmitted"), "clear_transmitted_button", false);
    clear_column->addLayout(padded(clear_received_button, 5, 5));
    // Takes up the spare height, so one button stays at the top and the other at the bottom.
    clear_column->addStretch(1);
    clear_column->addLayout(padded(clear_transmitted_button, 5, 5));
    connect(clear_received_button, &QPushButton::clicked, this,
            &ClearButtons::clear_received_clicked);
    connect(clear_transmitted_button, &QPushButton::clicked, this,
            &ClearButtons::clear_transmitted_clicked);
}
