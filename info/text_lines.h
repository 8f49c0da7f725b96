#pragma once

#include <QString>
#include <QStringView>

#include <span>

// A fixed text from its lines: each line ends in a line feed, and one more closes the text.
inline QString text_from_lines(std::span<const QStringView> lines)
{
    QString text;
    for (const QStringView line : lines) {
        text += line;
        text += u'\n';
    }
    text += u'\n';
    return text;
}
