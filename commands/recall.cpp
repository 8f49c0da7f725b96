/*
 * Keeps the sent inputs and a cursor over them; Up and Down move the cursor, then share one
 * function that says what the command entry should show.
 */
#include "commands/recall.h"

#include "commands/acceptance.h"

#include <algorithm>

void RecallList::record_sent(const QString& input)
{
    if (is_recallable(input))
        entries_.append(input);
    cursor_ = entries_.size();
}

RecallList::Step RecallList::up()
{
    if (!cursor_)
        return {};
    cursor_ = std::max<qsizetype>(*cursor_ - 1, 0);
    return show_at_cursor({});
}

RecallList::Step RecallList::down()
{
    if (!cursor_)
        return {};
    Step step;
    const qsizetype n = entries_.size();
    if (*cursor_ < n) {
        ++*cursor_;
        // Stepping down from the newest entry empties the command entry; a further Down changes
        // nothing.
        step.clear_entry = *cursor_ == n;
    }
    cursor_ = std::max<qsizetype>(*cursor_, 0);
    return show_at_cursor(step);
}

RecallList::Step RecallList::show_at_cursor(Step step) const
{
    // After clear() the cursor can lie beyond the list, so it is checked before at() is called.
    if (*cursor_ >= 0 && *cursor_ < entries_.size()) {
        step.clear_entry = true;
        step.put = entries_.at(*cursor_);
    }
    return step;
}
