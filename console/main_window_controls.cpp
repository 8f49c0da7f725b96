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

QWidget* lay_out_work_area(MainWindowControls& controls)
{
    auto* work_area = new QWidget;
    work_area->setObjectName(QStringLiteral("work_area"));
    auto* work = row(work_area);

    controls.side_panes = new SidePanes;
    work->addWidget(controls.side_panes);

    auto* received_column = new QWidget;
    received_column->setObjectName(QStringLiteral("received_column"));
    auto* right = column(received_column);
    right->setContentsMargins(15, 5, 15, 5);
    auto* received_label = new QLabel(QStringLiteral("Received:"));
    received_label->setObjectName(QStringLiteral("received_label"));
    QLayout* received_label_space = padded(received_label, 8, 0);
    received_label_space->setAlignment(Qt::AlignLeft);
    right->addLayout(received_label_space);
    controls.received_pane = new ReceivedPane;
    right->addLayout(padded(controls.received_pane, 10, 0), 1);
    work->addWidget(received_column, 1);
    return work_area;
}

} // namespace

MainWindowControls lay_out_main_window_controls(PortSelection& port_selection, bool dpi_aware)
{
    MainWindowControls controls;
    controls.port_group = new PortGroup(port_selection);
    controls.command_group = new CommandGroup;
    controls.debug_box = new DebugTimingBox;
    controls.display_mode_box = new DisplayModeBox;
    controls.clear_buttons = new ClearButtons;
    controls.logo_group = new LogoGroup(dpi_aware);

    auto* options_group = new QWidget;
    options_group->setObjectName(QStringLiteral("options_group"));
    auto* options = row(options_group, 6);
    options->setContentsMargins(5, 7, 5, 7);
    for (QWidget* box :
         std::initializer_list<QWidget*>{controls.debug_box, controls.display_mode_box,
                                         controls.clear_buttons, controls.logo_group})
        options->addLayout(padded(box, 3, 0));

    auto* top_band = new QWidget;
    top_band->setObjectName(QStringLiteral("top_band"));
    auto* band = row(top_band);
    band->setContentsMargins(10, 10, 10, 10);
    band->addWidget(controls.port_group, 0, Qt::AlignTop | Qt::AlignLeft);
    band->addWidget(controls.command_group, 1);
    band->addWidget(options_group, 0, Qt::AlignTop | Qt::AlignLeft);

    controls.central = new QWidget;
    auto* layout = column(controls.central);
    layout->addWidget(top_band);
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);
    layout->addWidget(lay_out_work_area(controls), 1);
    auto* size_grip = new QSizeGrip(controls.central);
    size_grip->setObjectName(QStringLiteral("size_grip"));
    layout->addWidget(size_grip, 0, Qt::AlignBottom | Qt::AlignRight);
    return controls;
}
