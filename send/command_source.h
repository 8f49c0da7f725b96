#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The commands in order: the arguments, or else the lines of standard input, where empty and
// blank lines and comments (# first) are skipped.
class CommandSource {
public:
    explicit CommandSource(QStringList arguments);

    // The next command; nothing at the end, or when a stop was requested (base/waiting.h) while
    // standard input was awaited.
    std::optional<QString> next();

private:
    std::optional<QByteArray> next_input_line();

    QStringList arguments_;
    bool from_input_;
    qsizetype next_ = 0;
    QByteArray pending_; // read from standard input, not yet split into lines
    bool input_ended_ = false;
};
