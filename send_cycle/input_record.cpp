#include "send_cycle/input_record.h"

void InputRecord::record(const QString& entered, const InputCheck& check)
{
    const QString& recorded =
        check.refused_characters() ? entered : std::get<QString>(check.cleaned);
    if (!recorded.isEmpty())
        recall_.record_sent(recorded);
    emit recorded(recorded);
}

void InputRecord::clear()
{
    recall_.clear();
    emit cleared();
}
