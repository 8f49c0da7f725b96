/*
 * Paces the notices by source: the first raise passes its text through unchanged, later ones
 * inside the period only add to a count, and the next one after it tells that count and starts a
 * new period.
 */
#include "monitor_view/alarm_notices.h"

#include "base/messages.h"
#include "monitor_view/readout_state.h"

#include <QDateTime>

AlarmNotices::AlarmNotices(std::function<qint64()> now_ms)
    : now_ms_(std::move(now_ms))
{
}

std::optional<QString> AlarmNotices::notice_body(const QString& source, const QString& body)
{
    const qint64 now_ms = now_ms_();
    const auto [told, first] = told_.try_emplace(source, Told{now_ms, 0});
    if (first)
        return body;
    Told& last = told->second;
    // Measured from the last notice told, not from the last raise, so steady chatter still gets
    // through: after 59999 ms a raise is held back, after 60000 ms it is told.
    if (now_ms - last.at_ms < std::chrono::milliseconds(period).count()) {
        ++last.held_back;
        return std::nullopt;
    }
    const QString shown = last.held_back == 0
                              ? body
                              : message::notice_held_back(
                                    body, last.held_back,
                                    clock_time_text(QDateTime::fromMSecsSinceEpoch(last.at_ms)));
    // Reset only after the text is built, which still needs the old time and count.
    last = {now_ms, 0};
    return shown;
}
