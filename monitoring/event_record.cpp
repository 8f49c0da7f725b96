#include "monitoring/event_record.h"

#include <algorithm>

void EventRecord::add(Event event)
{
    events_.push_back(std::move(event));
    if (size() > capacity)
        events_.pop_front();
}

std::vector<const Event*> EventRecord::between(qint64 from_ms, qint64 to_ms) const
{
    // Events come in order of the steady clock, so the span is found by halving.
    const auto first = std::lower_bound(events_.begin(), events_.end(), from_ms,
                                        [](const Event& e, qint64 ms) { return e.time_ms < ms; });
    std::vector<const Event*> found;
    for (auto it = first; it != events_.end() && it->time_ms <= to_ms; ++it)
        found.push_back(&*it);
    return found;
}
