#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// The lock file that marks a device as held, made where and as Qt SerialPort makes it, so that
// this program and Qt's programs each see the other's; but never synced to disk, since a lock
// file need not outlive a power loss (after one it is stale anyway).
class SerialLockFile {
public:
    // Takes the lock of `device`, a canonical device path, removing a stale one found there.
    // Throws SerialError: Busy (its text is `busy_text`) when a live program holds it, Other
    // when no lock file can be made.
    explicit SerialLockFile(const QString& device);
    // Removes the lock file if it is still this one.
    ~SerialLockFile();
    SerialLockFile(const SerialLockFile&) = delete;
    SerialLockFile& operator=(const SerialLockFile&) = delete;

    const QString& path() const { return path_; }

    // What a port held elsewhere is told by: Qt's own words.
    static const QString busy_text;

private:
    QString path_;
    int fd_ = -1; // open, and locked, while the lock is held, as Qt holds its own
};

// Where the lock file of `device` is put: in the first of Qt SerialPort's folders that can be
// read and that either holds it already or can be written; empty when none will do.
QString serial_lock_file_path(const QString& device);

// What the lock file of this process holds, as QLockFile writes it: the process id, the
// program's name, the host's name, the machine's and the boot's ids, a line each.
QByteArray serial_lock_file_contents();

// Whether a lock file holding `contents`, last written `age` ago and not held open by its maker,
// is stale: made before this boot, or by a process of this host that is gone or whose id another
// program has taken since; or unreadable, once older than a Qt program takes to write its own
// (it makes the file first, then writes it).
bool serial_lock_is_stale(const QByteArray& contents, std::chrono::nanoseconds age);
