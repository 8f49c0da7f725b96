#pragma once

#include <QPlainTextEdit>

// A multi-line pane with a nominal size in lines and characters, measured in the font it has
// when it is laid out, so that a theme applied after the pane was made is counted. Words longer
// than a line are broken, so that no text hides behind a horizontal scroll bar.
class TextPane : public QPlainTextEdit {
    Q_OBJECT

public:
    TextPane(const char* name, int lines, int chars);

    // The size that shows `lines` lines of `chars` characters in the present font.
    QSize size_for(int lines, int chars) const;
    // The smallest size the layout may give; by default the nominal size.
    void set_minimum_text_size(int lines, int chars);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void follow_font();

    int lines_;
    int chars_;
    int minimum_lines_;
    int minimum_chars_;
};
