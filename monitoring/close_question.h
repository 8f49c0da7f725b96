#pragma once

#include <QString>

class LaserKnowledge;
class MonitorSession;

// What an operator's close of the console's windows would end or leave behind.
struct WorkUnderWay {
    bool polling = false;
    QString log_path;      // where the Monitor logs, as the operator knows the path; empty: no log
    bool laser_on = false; // as far as the console knows
    int unacknowledged_alarms = 0;

    bool operator==(const WorkUnderWay&) const = default;
};

// What the Monitor's session (none: the Monitor was never opened) and the laser's knowledge
// tell.
WorkUnderWay work_under_way(const MonitorSession* session, const LaserKnowledge& laser);

// What a close asks first, naming what will stop: "Polling and the log to /data/night.csv will
// stop; the laser is ON.", then the alarms not acknowledged, if any. Empty when nothing polls or
// logs and the laser is not known to be on: the close asks nothing.
QString close_question(const WorkUnderWay& work);
