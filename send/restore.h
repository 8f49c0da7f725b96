#pragma once

#include "commands/command_list.h"
#include "send/snapshot.h"
#include "serial_link/reading.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The queries whose replies name the controller a snapshot was taken from.
QStringList serial_queries();

// The text sent for a reading's value: "te=" followed by this.
QString value_text(const Reading& reading);

// What a restore does with one setting.
enum class RestoreAction {
    Keep,           // the controller holds the snapshot's value already
    Set,            // name=value sent, answered done, read back
    SwitchLaserOff, // as Set, first; when it fails, nothing else is set under the laser's light
    SwitchLaserOn,  // as Set, and taken only when no step before it failed
    LaserLeftOff,   // the snapshot had the laser on, and switching it on was not asked for
    NoValue,        // the snapshot holds no value for it: it fails
    Unread,         // the controller's value could not be read: it fails
};

struct RestoreStep {
    QString name; // "te"
    RestoreAction action = RestoreAction::Keep;
    Reading wanted; // the snapshot's
    Reading now;    // the controller's
};

// The steps of a restore, in the order they are taken, given the snapshot and the controller's
// readings by setting name (one missing could not be read). The laser is never switched on
// unless `laser_on` says so, and then last, once every other setting is in place; switching it
// off comes first, before any other setting changes under its light.
QList<RestoreStep> restore_plan(const QList<SnapshotQuery>& snapshot,
                                const QHash<QString, Reading>& controller, bool laser_on);
