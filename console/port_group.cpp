/*
 * Stacks the port selector and two buttons in a column and turns the button clicks into the
 * group's own signals. The port itself takes another path: whatever changes the selector's current
 * text, the operator or a new listing, is written straight to the selection. The two listing
 * methods therefore set the selected port just by filling the selector.
 */
#include "console/port_group.h"

#include "console/layout_helpers.h"
#include "console/port_selector.h"
#include "serial_link/port_selection.h"

#include <QPushButton>

PortGroup::PortGroup(PortSelection& selection, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("port_group"));
    auto* ports_column = column(this);
    ports_column->setContentsMargins(15, 12, 15, 12);
    // Made in the group, which is in its window: a selector given another parent under a style
    // sheet restyles anew, which builds its list's popup.
    port_selector_ = new PortSelector(this);
    port_selector_->setObjectName(QStringLiteral("port_selector"));
    port_selector_->setFocusPolicy(Qt::NoFocus);
    port_selector_->setMinimumContentsLength(10);
    auto* update_ports_button =
        make_button(QStringLiteral("Update\n Ports"), "update_ports_button");
    auto* send_button = make_button(QStringLiteral("Send"), "send_button");
    ports_column->addLayout(padded(port_selector_, 5, 0));
    ports_column->addLayout(padded(update_ports_button, 5, 9));
    ports_column->addStretch(1);
    ports_column->addLayout(padded(send_button, 5, 0));
    // Connected while the selector is still empty, so that the first port listed at start-up
    // reaches the selection too.
    connect(port_selector_, &QComboBox::currentTextChanged, &selection, &PortSelection::set_port);
    connect(update_ports_button, &QPushButton::clicked, this, &PortGroup::update_ports_clicked);
    connect(send_button, &QPushButton::clicked, this, &PortGroup::send_clicked);
}

void PortGroup::add_ports_at_start(const QStringList& ports)
{
    // Qt makes the first item added to an empty combo box current, so no index is set here.
    port_selector_->addItems(ports.isEmpty() ? QStringList{QString()} : ports);
    port_selector_->updateGeometry();
}

void PortGroup::replace_ports(const QStringList& ports)
{
    port_selector_->clear();
    port_selector_->addItems(ports);
    // Three ports give index 2; an empty list gives -1, which Qt takes as no current item.
    port_selector_->setCurrentIndex(port_selector_->count() - 1);
    port_selector_->updateGeometry();
}
