/*
 * Turns each command of a sequence into an exchange request on the serial line, using the settings
 * given at construction.
 */
#include "sequence/sequence_line.h"

#include "commands/command_list.h"

SerialSequenceLine::SerialSequenceLine(SerialLine& line, ExchangeSettings settings)
    : line_(line)
    , settings_(std::move(settings))
{
}

SequenceLine::Id SerialSequenceLine::exchange(const QString& command, bool ahead_of_queue,
                                              Done done)
{
    ExchangeRequest request;
    request.command = command;
    request.settings = settings_;
    // One-line limits already in the settings are kept; a query without them gets the default
    // ones.
    if (command_catalogue().answers_in_one_line(command) && !request.settings.one_line)
        request.settings.one_line = OneLineReply{};
    request.requester = Requester::Script;
    request.ahead_of_queue = ahead_of_queue;
    return line_.request_exchange(std::move(request), this, std::move(done));
}
