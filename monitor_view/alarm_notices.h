#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

// When a raised alarm is told by a desktop notice: at most once a minute for each alarm source,
// since one that chatters (a deadband of 0 at a short interval) would bury the desktop in
// notices. The raises held back are counted and told in the source's next notice. The beep and
// the window's call for attention go with every raise: this paces only the notices.
class AlarmNotices {
public:
    static constexpr std::chrono::minutes period{1};

    // `now_ms`: the time in milliseconds since the epoch, on the clock the Monitor tells its
    // times by.
    explicit AlarmNotices(std::function<qint64()> now_ms);

    // The body of the notice for a raise of `source` now: `body`, with the raises held back since
    // the source's last notice ("above 30.0 °C high alarm; 31.5 °C (3 more since 22:10:05)"); or
    // nothing, when the raise is held back.
    std::optional<QString> notice_body(const QString& source, const QString& body);

private:
    struct Told {
        qint64 at_ms = 0; // the last notice
        int held_back = 0;
    };
    std::function<qint64()> now_ms_;
    std::map<QString, Told> told_; // by source; as many as there are queries and pairs
};
