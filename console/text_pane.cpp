#include "console/text_pane.h"

#include "console/layout_helpers.h"

#include <QEvent>
#include <QtMath>

TextPane::TextPane(const char* name, int lines, int chars)
    : lines_(lines)
    , chars_(chars)
    , minimum_lines_(lines)
    , minimum_chars_(chars)
{
    setObjectName(QLatin1String(name));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    follow_font();
}

QSize TextPane::size_for(int lines, int chars) const
{
    // The lines at the font's line spacing, rounded up to whole pixels as each text line is; the
    // document margin above and below them, the one pixel below the text that QPlainTextEdit
    // counts as not shown, and the frame.
    const int line_spacing = qCeil(QFontMetricsF(font()).lineSpacing());
    const int margins = 2 * qCeil(document()->documentMargin()) + 2 * frameWidth();
    return {char_width(*this, chars) + margins, line_spacing * lines + margins + 1};
}

void TextPane::set_minimum_text_size(int lines, int chars)
{
    minimum_lines_ = lines;
    minimum_chars_ = chars;
    updateGeometry();
}

QSize TextPane::sizeHint() const
{
    return size_for(lines_, chars_);
}

QSize TextPane::minimumSizeHint() const
{
    return size_for(minimum_lines_, minimum_chars_);
}

void TextPane::changeEvent(QEvent* event)
{
    // A theme's style sheet sets the font when the pane is polished, after it was made.
    if (event->type() == QEvent::FontChange)
        follow_font();
    QPlainTextEdit::changeEvent(event);
}

void TextPane::follow_font()
{
    setTabStopDistance(char_width(*this, 8)); // tab stops every eight characters
    updateGeometry();
}
