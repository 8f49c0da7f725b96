#include "console/received_pane.h"

#include "saving/log_file.h"

#include <QScrollBar>
#include <QTextCursor>

ReceivedPane::ReceivedPane()
    : TextPane("received_pane", 20, 150)
{
    // The pane grows with the window but may shrink below its nominal size.
    set_minimum_text_size(5, 40);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ReceivedPane::show_output(DisplayMode mode, const QString& text)
{
    switch (mode) {
    case DisplayMode::Add: {
        // Inserting at the start takes the same time however much the pane holds.
        QScrollBar* bar = verticalScrollBar();
        const int blocks_before = blockCount();
        const bool at_top = bar->value() == 0;
        const int kept_value = bar->value();
        QTextCursor cursor(document());
        cursor.insertText(text + u'\n');
        bar->setValue(at_top ? 0 : kept_value + blockCount() - blocks_before);
        break;
    }
    case DisplayMode::Override:
        setPlainText(text);
        break;
    }
}

QString ReceivedPane::text_for_saving() const
{
    // The raw text: toPlainText would turn each non-breaking space into a blank.
    return log_text(document()->toRawText());
}
