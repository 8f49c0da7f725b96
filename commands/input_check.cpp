#include "commands/input_check.h"

#include "base/messages.h"
#include "commands/acceptance.h"
#include "commands/command_list.h"

InputCheck check_input(const QString& entered, bool debug)
{
    const QString to_send = clean_input(entered);
    // An input that cleaning leaves empty is refused even in Debug mode.
    if (to_send.isEmpty() ||
        accept_command(to_send, command_catalogue(), debug).verdict == Acceptance::Refused)
        return {{}, message::error_4};
    return {to_send, {}};
}
