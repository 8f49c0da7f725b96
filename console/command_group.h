#pragma once

#include <QWidget>

class QLineEdit;

// The command group: "Enter command:" above the command entry, at the bottom of the band.
class CommandGroup : public QWidget {
    Q_OBJECT

public:
    CommandGroup();

    // The entry's text; the entry is left empty, with the focus, for the next command.
    QString take_command();
    void clear_entry();
    // Inserts at the cursor.
    void insert(const QString& text);
    void focus_entry();

private:
    QLineEdit* command_entry_ = nullptr;
};
