#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The commands in order: the arguments, or else the lines of standard input, where empty and
// blank lines and comments (# first) are skipped. Standard input is handed in as it is read.
class CommandSource {
public:
    explicit CommandSource(QStringList arguments);

    // The next command, or nothing when there is none yet (more input is needed) or at the end.
    std::optional<QString> next();
    // No command is left, and none will come.
    bool ended() const;

    void add_input(const QByteArray& bytes) { pending_ += bytes; }
    void end_input() { input_ended_ = true; }

private:
    std::optional<QByteArray> next_input_line();

    QStringList arguments_;
    bool from_input_;
    qsizetype next_ = 0;
    QByteArray pending_; // read from standard input, not yet split into lines
    bool input_ended_ = false;
};
