#include "console/command_group.h"

#include "console/layout_helpers.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The command entry: 35 characters wide where there is room, down to 20 on a narrow screen, so
// that the main window fits a screen 1024 pixels wide. Measured in the font it is laid out with.
class CommandEntry : public QLineEdit {
public:
    QSize sizeHint() const override
    {
        return {std::max(QLineEdit::sizeHint().width(), char_width(*this, 35)),
                QLineEdit::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        return {char_width(*this, 20), QLineEdit::minimumSizeHint().height()};
    }
};

} // namespace

CommandGroup::CommandGroup()
{
    setObjectName(QStringLiteral("command_group"));
    auto* command_column = column(this);
    command_column->setContentsMargins(40, 10, 40, 10);
    command_column->addStretch(1);
    auto* command_label = new QLabel(QStringLiteral("Enter command:"));
    command_label->setObjectName(QStringLiteral("command_label"));
    command_column->addLayout(padded(command_label, 0, 10));
    command_entry_ = new CommandEntry;
    command_entry_->setObjectName(QStringLiteral("command_entry"));
    command_column->addLayout(padded(command_entry_, 3, 0));
}

QString CommandGroup::take_command()
{
    const QString command = command_entry_->text();
    clear_entry();
    return command;
}

void CommandGroup::clear_entry()
{
    command_entry_->clear();
    command_entry_->setFocus();
}

void CommandGroup::insert(const QString& text)
{
    command_entry_->insert(text);
}

void CommandGroup::focus_entry()
{
    command_entry_->setFocus();
}
