/*
 * Sums up what closing the console would interrupt, then words it as a question for the operator.
 * The summary is a plain value, so the wording needs neither the session nor the laser's
 * knowledge.
 */
#include "monitoring/close_question.h"

#include "base/messages.h"
#include "monitoring/laser_knowledge.h"
#include "monitoring/monitor_session.h"

#include <QDir>

#include <algorithm>

WorkUnderWay work_under_way(const MonitorSession* session, const LaserKnowledge& laser)
{
    WorkUnderWay work;
    work.laser_on = laser.state() == LaserState::On;
    // Without a session only the laser's state can be told; the other fields keep their defaults.
    if (session == nullptr)
        return work;
    work.polling = session->polling();
    work.log_path = QDir::toNativeSeparators(session->log_path());
    const auto& alarms = session->alarms();
    work.unacknowledged_alarms =
        int(std::count_if(alarms.begin(), alarms.end(),
                          [](const AlarmRecord& alarm) { return !alarm.acknowledged(); }));
    return work;
}

QString close_question(const WorkUnderWay& work)
{
    QStringList clauses;
    const bool logging = !work.log_path.isEmpty();
    if (work.polling)
        clauses.append(logging ? message::close_stops_polling_and_log(work.log_path)
                               : message::close_stops_polling);
    else if (logging)
        clauses.append(message::close_stops_log(work.log_path));
    if (work.laser_on)
        clauses.append(message::close_leaves_laser_on);
    // Must come before the first letter is raised below, which needs a text that is not empty.
    // Unacknowledged alarms alone therefore ask nothing.
    if (clauses.isEmpty())
        return {};
    QString question = clauses.join(QStringLiteral("; ")) + u'.';
    question[0] = question[0].toUpper();
    if (work.unacknowledged_alarms > 0)
        question += u' ' + message::alarms_unacknowledged(work.unacknowledged_alarms);
    return question;
}
