/*
 * Picks the text to keep for each checked input, stores it for recall and signals it to listeners.
 */
#include "send_cycle/input_record.h"

void InputRecord::record(const QString& entered, const InputCheck& check)
{
    const QString& input = check.refused_characters() ? entered : std::get<QString>(check.cleaned);
    if (!input.isEmpty())
        recall_.record_sent(input);
    emit recorded(input);
}

void InputRecord::clear()
{
    recall_.clear();
    emit cleared();
}
