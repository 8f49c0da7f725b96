#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringView>

#include "saving/file_writer.h"

#include <optional>

// The log file written by Save Received: the Received pane's text, with no addition, in the
// system's default text encoding and with the platform's line ends.

#ifdef Q_OS_WIN
inline constexpr QStringView native_line_end = u"\r\n";
#else
inline constexpr QStringView native_line_end = u"\n";
#endif

// The log's text from the Received pane's raw document text (blocks separated by U+2029).
// Only a final line feed is dropped: in display mode 0 it is the one written after the oldest
// output; any other last character belongs to an output and is kept.
QString log_text(QString pane_raw_text);

// The log's bytes, or why the text cannot be written in that encoding.
struct EncodedLog {
    QByteArray bytes;
    QString failure; // empty when every character could be written
};
EncodedLog encode_log(const QString& text,
                      QStringConverter::Encoding encoding = QStringConverter::System,
                      QStringView line_end = native_line_end);

// Writes the encoded text to the file at `path` as write_file does (saving/file_writer.h), or
// leaves it exactly as it was. Returns the failure's text, or nothing on success.
std::optional<QString>
write_log_file(const QString& path, const QString& text,
               QStringConverter::Encoding encoding = QStringConverter::System,
               QStringView line_end = native_line_end, const WriteWatch& watch = {});
