/*
 * Keeps the last definite word on the laser's emission, from replies to its query and from
 * settings the controller accepted.
 */
#include "monitoring/laser_knowledge.h"

#include "commands/command_list.h"

#include <QLocale>

void LaserKnowledge::take_command(const QString& command, const QString& reply_first_line)
{
    if (command == laser_query) {
        take_reading(parse_query_reading(laser_query, reply_first_line));
        return;
    }
    const bool sets_laser =
        command.contains(u'=') && command.section(u'=', 0, 0).trimmed() == laser_setting;
    if (!sets_laser || reply_first_line.trimmed() != setting_taken)
        return;
    // The controller takes an empty value as 0.
    const QString value = command.section(u'=', 1).trimmed();
    // An empty value counts as a number, so "ld=" gives 0 and off, and "ld=0.5" on; a value that
    // does not parse changes nothing.
    bool number = value.isEmpty();
    const double level = number ? 0 : QLocale::c().toDouble(value, &number);
    if (number)
        state_ = level != 0 ? LaserState::On : LaserState::Off;
}

void LaserKnowledge::take_reading(const Reading& ld)
{
    // Passed as polled and not stale, so the reading alone decides.
    if (const LaserLamp lamp = laser_lamp(true, ld, false); lamp.state != LaserState::Unknown)
        state_ = lamp.state;
}
