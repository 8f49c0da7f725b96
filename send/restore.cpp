/*
 * Plans a restore without sending anything: each setting's snapshot reading is compared with the
 * controller's to choose an action, and the steps are gathered in three lists whose joining fixes
 * the order.
 */
#include "send/restore.h"

#include "commands/command_list.h"

#include <QLocale>

QStringList serial_queries()
{
    return {QStringLiteral("EIGserial?"), QStringLiteral("LHserial?")};
}

QString value_text(const Reading& reading)
{
    // The C locale keeps the decimal point a point; 15 significant digits write 0.1 as "0.1",
    // where 17 would give 0.10000000000000001.
    return QLocale::c().toString(reading.value, 'g', 15);
}

namespace {

bool laser_emits(const Reading& ld)
{
    return ld.status == ReadingStatus::Ok && ld.value != 0;
}

RestoreAction restore_action(const QString& name, const Reading* wanted, const Reading* now,
                             bool laser_on)
{
    if (!wanted || wanted->status != ReadingStatus::Ok)
        return RestoreAction::NoValue;
    if (!now)
        return RestoreAction::Unread;
    // Tested before the laser's case, so a laser already at the snapshot's value is kept, even
    // without laser_on.
    if (same_reading(*now, *wanted))
        return RestoreAction::Keep;
    if (name == laser_setting && laser_emits(*wanted))
        return laser_on ? RestoreAction::SwitchLaserOn : RestoreAction::LaserLeftOff;
    return RestoreAction::Set;
}

} // namespace

QList<RestoreStep> restore_plan(const QList<SnapshotQuery>& snapshot,
                                const QHash<QString, Reading>& controller, bool laser_on)
{
    QList<RestoreStep> first;
    QList<RestoreStep> steps;
    QList<RestoreStep> last;
    for (const QString& name : restored_settings()) {
        const Reading* wanted = find_query(snapshot, name + u'?');
        const auto now = controller.constFind(name);
        const bool read = now != controller.cend();
        RestoreStep step{name, restore_action(name, wanted, read ? &*now : nullptr, laser_on),
                         wanted ? *wanted : Reading(), read ? *now : Reading()};
        // For the laser, Set can only mean a wanted value of 0, since restore_action gives other
        // values their own actions.
        if (name != laser_setting)
            steps.append(step);
        else if (step.action == RestoreAction::Set) // the laser switched off
            first.append({name, RestoreAction::SwitchLaserOff, step.wanted, step.now});
        else
            last.append(step);
    }
    return first + steps + last;
}
