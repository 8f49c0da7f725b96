/*
 * Builds the main window's controls and nests them in layouts: a band of groups on top, a sunken
 * line, the work area with the side panes and the Received pane, and a size grip in the corner.
 * One MainWindowControls is filled on the way, partly by the work area's helper, and returned so
 * that the caller can connect the signals. Its pointers own nothing: the widgets become children
 * of `central` when their layouts are joined to its own.
 */
#include "console/main_window_controls.h"

#include "console/clear_buttons.h"
#include "console/command_group.h"
#include "console/debug_timing_box.h"
#include "console/display_mode_box.h"
#include "console/layout_helpers.h"
#include "console/logo_group.h"
#include "console/port_group.h"
#include "console/received_pane.h"
#include "console/side_panes.h"

#include <QFrame>
#include <QLabel>
#include <QSizeGrip>

namespace {

// Fills in the two panes of `controls` that the caller leaves unset. The layout returned has no
// owner until the caller adds it to another.
QLayout* lay_out_work_area(MainWindowControls& controls, const QString& firmware)
{
    QHBoxLayout* work = row_in_place();

    controls.side_panes = new SidePanes(firmware);
    work->addWidget(controls.side_panes);

    QVBoxLayout* right = column_in_place();
    right->setContentsMargins(15, 5, 15, 5);
    auto* received_label = new QLabel(QStringLiteral("Received:"));
    received_label->setObjectName(QStringLiteral("received_label"));
    QLayout* received_label_space = padded(received_label, 8, 0);
    received_label_space->setAlignment(Qt::AlignLeft);
    right->addLayout(received_label_space);
    controls.received_pane = new ReceivedPane;
    right->addLayout(padded(controls.received_pane, 10, 0), 1);
    // The stretch of 1 gives spare width to the Received column rather than to the side panes.
    work->addLayout(right, 1);
    return work;
}

} // namespace

MainWindowControls lay_out_main_window_controls(QWidget& central, PortSelection& port_selection,
                                                const QString& firmware, bool dpi_aware)
{
    MainWindowControls controls;
    controls.port_group = new PortGroup(port_selection, &central);
    controls.command_group = new CommandGroup;
    controls.debug_box = new DebugTimingBox;
    controls.display_mode_box = new DisplayModeBox;
    controls.clear_buttons = new ClearButtons;
    controls.logo_group = new LogoGroup(dpi_aware);

    QHBoxLayout* options = row_in_place(6);
    options->setContentsMargins(5, 7, 5, 7);
    options->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Neighbouring boxes stand 12 pixels apart: 3 of padding on each side and the row's spacing of
    // 6 between them.
    for (QWidget* box :
         std::initializer_list<QWidget*>{controls.debug_box, controls.display_mode_box,
                                         controls.clear_buttons, controls.logo_group})
        options->addLayout(padded(box, 3, 0));

    QHBoxLayout* band = row_in_place();
    band->setContentsMargins(10, 10, 10, 10);
    band->addWidget(controls.port_group, 0, Qt::AlignTop | Qt::AlignLeft);
    band->addWidget(controls.command_group, 1);
    band->addLayout(options);

    auto* layout = column(&central);
    layout->addLayout(band);
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);
    layout->addLayout(lay_out_work_area(controls, firmware), 1);
    auto* size_grip = new QSizeGrip(&central);
    size_grip->setObjectName(QStringLiteral("size_grip"));
    layout->addWidget(size_grip, 0, Qt::AlignBottom | Qt::AlignRight);
    return controls;
}
