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
    // Lines are laid out at the font's real line spacing; the document margin stands above the
    // first and below the last, and the frame around both.
    const QFontMetricsF metrics(font());
    const int margins = 2 * frameWidth() + 2 * qCeil(document()->documentMargin());
    return {char_width(*this, chars) + margins, qCeil(metrics.lineSpacing() * lines) + margins};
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
