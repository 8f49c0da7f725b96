#include "console/side_panes.h"

#include "commands/acceptance.h"
#include "console/layout_helpers.h"
#include "console/text_pane.h"

#include <QTextCursor>

namespace {

// A side pane: flat, 14 characters wide and `lines` lines high.
TextPane* make_side_pane(const char* name, int lines)
{
    auto* pane = new TextPane(name, lines, 14);
    pane->setFrameShape(QFrame::NoFrame); // flat relief
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pane;
}

} // namespace

SidePanes::SidePanes(QString firmware)
    : firmware_(std::move(firmware))
{
    setObjectName(QStringLiteral("side_column"));
    auto* panes = column(this);
    panes->setContentsMargins(20, 5, 20, 5);
    panes->addSpacing(2 * 17);
    port_properties_pane_ = make_side_pane("port_properties_pane", 4);
    firmware_pane_ = make_side_pane("firmware_pane", 3);
    // The Transmitted pane takes the column's remaining height and scrolls when it holds more.
    transmitted_pane_ = make_side_pane("transmitted_pane", 9);
    transmitted_pane_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    transmitted_pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panes->addLayout(padded(port_properties_pane_, 0, 5));
    panes->addWidget(firmware_pane_);
    panes->addLayout(padded(transmitted_pane_, 0, 5), 1);
}

namespace {

// Each Send shows these again, mostly unchanged: a pane is laid out anew only for a new text.
void show_text(QPlainTextEdit& pane, const QString& text)
{
    if (pane.toPlainText() != text)
        pane.setPlainText(text);
}

} // namespace

void SidePanes::show_port_properties(const QString& properties)
{
    show_text(*port_properties_pane_, properties);
}

void SidePanes::record_transmitted(const QString& recorded)
{
    QTextCursor cursor(transmitted_pane_->document());
    cursor.insertText(transmitted_line(recorded) + u'\n');
    show_text(*firmware_pane_, QStringLiteral("commands from firmware: ") + firmware_);
}

void SidePanes::clear_transmitted()
{
    transmitted_pane_->clear();
}
