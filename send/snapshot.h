#pragma once

#include "serial_link/exchange.h"
#include "serial_link/reading.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The snapshot document's format name and version, written and checked here only.
inline const QString snapshot_format = QStringLiteral("tavro-snapshot");
inline constexpr int snapshot_version = 1;

// One query's entry: query, reply lines, status, and value and unit when the reply is one.
QJsonObject snapshot_entry(const QString& query, const ExchangeOutcome& outcome);

// The whole document: format, version, time, port and the entries in catalogue order.
QJsonObject snapshot_document(const QDateTime& time, const QString& port,
                              const QJsonArray& entries);

// One query of a snapshot read back from its file.
struct SnapshotQuery {
    QString query;
    Reading reading;
};

// No snapshot comes near this size; a file past it is none, and reading stops there.
inline constexpr qint64 snapshot_size_max = 16 * 1024 * 1024;

// A snapshot file read back, or why it is not one. Only a regular file or a pipe is read: a
// device could go on for ever, or answer to being opened.
struct SnapshotFile {
    std::optional<QList<SnapshotQuery>> queries;
    QString error; // "FILE is not a snapshot: why"
};
SnapshotFile read_snapshot(const QString& path);

// The reading of a query in a snapshot, if it holds that query.
const Reading* find_query(const QList<SnapshotQuery>& queries, const QString& query);

// How a reading is shown in a comparison: its value and unit, else its text on one line.
QString reading_shown(const Reading* reading);

// The queries --diff compares unless told to compare all: the controller's identity and state,
// and the settings a restore puts back; not the temperatures it measures, which drift between
// any two snapshots.
QStringList compared_queries();

// A snapshot's entries for these queries only, in the snapshot's order.
QList<SnapshotQuery> only_queries(const QList<SnapshotQuery>& snapshot, const QStringList& queries);

// One line for each query whose value differs between the two snapshots, in the order of the
// first and then the queries only the second holds: query, value in A, value in B, tab-separated.
QStringList snapshot_differences(const QList<SnapshotQuery>& a, const QList<SnapshotQuery>& b);
