#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

// The display text of a reply: ISO 8859-1, lines joined, carriage returns removed; the Error 2
// text when nothing came.
QString format_output(const QByteArrayList& receive);

// A reply's text lines, without their line ends: the pieces read apart at silences are joined
// first, so that only line feeds tell where a line ends. Partial when the last has no line end.
struct ReplyLines {
    QStringList lines;
    bool partial = false;
};
ReplyLines reply_lines(const QByteArrayList& raw_lines);

// A message on one line: without its closing blanks, line feeds inside made blanks.
QString one_line(const QString& message);

// The raw lines as a bracketed list of byte strings, for the trace: [b'done\r\n'].
QString raw_lines_text(const QByteArrayList& lines);
