// The main window's controls: the top band (ports, command entry, options), the side panes
// and the Received pane, and what each control's action calls.

#include "console/main_window.h"

#include "console/clear_buttons.h"
#include "console/command_group.h"
#include "console/control_texts.h"
#include "console/debug_timing_box.h"
#include "console/display_mode_box.h"
#include "console/layout_helpers.h"
#include "console/logo_group.h"
#include "console/port_group.h"
#include "console/side_panes.h"

#include <QFrame>
#include <QLabel>
#include <QSizeGrip>

void MainWindow::build_controls()
{
    build_menu_bar();

    port_group_ = new PortGroup(port_selection_);
    command_group_ = new CommandGroup;
    debug_box_ = new DebugTimingBox;
    display_mode_box_ = new DisplayModeBox;
    auto* clear_buttons = new ClearButtons;
    auto* logo_group = new LogoGroup(dpi_aware_);
    connect(port_group_, &PortGroup::update_ports_clicked, this, &MainWindow::update_ports);
    connect(port_group_, &PortGroup::send_clicked, this, &MainWindow::start_work);
    connect(debug_box_, &DebugTimingBox::debug_toggled, this, &MainWindow::switch_debug_mode);
    connect(clear_buttons, &ClearButtons::clear_received_clicked, this,
            &MainWindow::clear_received);
    connect(clear_buttons, &ClearButtons::clear_transmitted_clicked, this,
            &MainWindow::clear_transmitted);
    connect(logo_group, &LogoGroup::save_clicked, this, &MainWindow::save_file);

    auto* options_group = new QWidget;
    options_group->setObjectName(QStringLiteral("options_group"));
    auto* options = row(options_group, 6);
    options->setContentsMargins(5, 7, 5, 7);
    for (QWidget* box :
         std::initializer_list<QWidget*>{debug_box_, display_mode_box_, clear_buttons, logo_group})
        options->addWidget(padded(box, 3, 0));

    auto* top_band = new QWidget;
    top_band->setObjectName(QStringLiteral("top_band"));
    auto* band = row(top_band);
    band->setContentsMargins(10, 10, 10, 10);
    band->addWidget(port_group_, 0, Qt::AlignTop | Qt::AlignLeft);
    band->addWidget(command_group_, 1);
    band->addWidget(options_group, 0, Qt::AlignTop | Qt::AlignLeft);

    auto* central = new QWidget;
    auto* layout = column(central);
    layout->addWidget(top_band);
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);
    layout->addWidget(build_work_area(), 1);
    auto* size_grip = new QSizeGrip(central);
    size_grip->setObjectName(QStringLiteral("size_grip"));
    layout->addWidget(size_grip, 0, Qt::AlignBottom | Qt::AlignRight);
    setCentralWidget(central);
    describe_controls(*this);
}

QWidget* MainWindow::build_work_area()
{
    auto* work_area = new QWidget;
    work_area->setObjectName(QStringLiteral("work_area"));
    auto* work = row(work_area);

    side_panes_ = new SidePanes;
    work->addWidget(side_panes_);

    auto* received_column = new QWidget;
    received_column->setObjectName(QStringLiteral("received_column"));
    auto* right = column(received_column);
    right->setContentsMargins(15, 5, 15, 5);
    auto* received_label = new QLabel(QStringLiteral("Received:"));
    received_label->setObjectName(QStringLiteral("received_label"));
    right->addWidget(padded(received_label, 8, 0), 0, Qt::AlignLeft);
    received_pane_ = new ReceivedPane;
    right->addWidget(padded(received_pane_, 10, 0), 1);
    work->addWidget(received_column, 1);
    return work_area;
}
