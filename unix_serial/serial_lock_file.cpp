#include "unix_serial/serial_lock_file.h"

#include "base/platform.h"
#include "serial_link/serial_facility.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

const QString SerialLockFile::busy_text =
    QStringLiteral("Permission error while locking the device");

namespace {

QString system_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The name of the program that process `pid` runs, as Qt names it; empty where that cannot be
// looked at.
QString process_name(qint64 pid)
{
    char link[PATH_MAX];
    const QByteArray exe = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t size = ::readlink(exe.constData(), link, sizeof link);
    if (size <= 0)
        return {};
    QByteArray target(link, size);
    const QByteArray deleted = " (deleted)";
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(QFile::decodeName(target)).fileName();
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the lock file at `lock` names the file open as `fd`.
bool names_file(const QByteArray& lock, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(lock.constData(), &named) == 0 &&
           same_file(opened, named);
}

std::chrono::nanoseconds age_of(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return {};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    using namespace std::chrono;
    return seconds(now.tv_sec - file.st_mtim.tv_sec) +
           nanoseconds(now.tv_nsec - file.st_mtim.tv_nsec);
}

QByteArray read_all(int fd)
{
    QByteArray contents;
    char chunk[1024];
    for (ssize_t size;
         contents.size() < 64 * 1024 && (size = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (size < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        contents.append(chunk, size);
    }
    return contents;
}

// Removes the lock file at `lock` when it is stale; true when it is gone, so that the lock may
// be taken. Its maker holds it locked while it lives, as Qt's programs do.
bool remove_if_stale(const QByteArray& lock)
{
    const int fd = ::open(lock.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    bool gone = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && serial_lock_is_stale(read_all(fd), age_of(fd))) {
        // Another program may have removed it and made its own meanwhile: that one stays.
        if (names_file(lock, fd))
            gone = ::unlink(lock.constData()) == 0 || errno == ENOENT;
        else
            gone = true;
    }
    ::close(fd);
    return gone;
}

// How a lock file that cannot be made or taken is told.
SerialError lock_error(int error)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        return {SerialError::Kind::Busy, SerialLockFile::busy_text};
    return {SerialError::Kind::Other, system_text(error)};
}

} // namespace

QString serial_lock_file_path(const QString& device)
{
    static const QStringList folders{
        QStringLiteral("/var/lock"),
        QStringLiteral("/etc/locks"),
        QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),
        QStringLiteral("/tmp"),
        QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"),
        QStringLiteral("/run/lock"),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    const QString dev = QStringLiteral("/dev/");
    QString name = device.startsWith(dev) ? device.mid(dev.size()) : device;
    name.replace(u'/', u'_');
    name.prepend(QStringLiteral("/LCK.."));
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        const QString path = folder + name;
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
    return {};
}

QByteArray serial_lock_file_contents()
{
    static const QByteArray contents = [] {
        const qint64 pid = ::getpid();
        return QByteArray::number(pid) + '\n' + process_name(pid).toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
               QSysInfo::bootUniqueId() + '\n';
    }();
    return contents;
}

bool serial_lock_is_stale(const QByteArray& contents, std::chrono::nanoseconds age)
{
    const QList<QByteArray> lines = contents.split('\n');
    bool parsed = false;
    const qint64 pid = lines.value(0).toLongLong(&parsed);
    if (!parsed || pid <= 0 || pid > INT_MAX)
        return age >= std::chrono::seconds(1) || age < std::chrono::nanoseconds::zero();
    const QString program = QString::fromUtf8(lines.value(1));
    const QString host = QString::fromUtf8(lines.value(2));
    const QByteArray machine = lines.value(3);
    const QByteArray boot = lines.value(4);
    // Another host's processes cannot be looked at from here.
    const QByteArray this_machine = QSysInfo::machineUniqueId();
    const bool this_host = !machine.isEmpty() && !this_machine.isEmpty()
                               ? machine == this_machine
                               : host.isEmpty() || host == QSysInfo::machineHostName();
    if (!this_host)
        return false;
    if (!boot.isEmpty() && boot != QSysInfo::bootUniqueId())
        return true;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    const QString running = process_name(pid);
    return !running.isEmpty() && !program.isEmpty() &&
           running != program.mid(program.lastIndexOf(u'/') + 1);
}

SerialLockFile::SerialLockFile(const QString& device)
    : path_(serial_lock_file_path(device))
{
    if (path_.isEmpty()) {
        throw SerialError(SerialError::Kind::Other,
                          QStringLiteral("No folder takes the lock file of %1").arg(device));
    }
    const QByteArray lock = QFile::encodeName(path_);
    // Made whole under a name of its own, then given the lock's name in one step, so that no
    // program ever reads a lock file half written.
    QByteArray made = lock + ".XXXXXX";
    const int fd = ::mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0)
        throw lock_error(errno);
    const auto give_up = [&](const SerialError& error) {
        ::unlink(made.constData());
        ::close(fd);
        return error;
    };
    // Readable by every program, as QLockFile's; locked while it lives, as QLockFile's, so that
    // neither kind of program takes it for stale.
    if (const int error = write_all(fd, serial_lock_file_contents()))
        throw give_up(lock_error(error));
    if (::fchmod(fd, 0644) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        throw give_up(lock_error(errno));
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::link(made.constData(), lock.constData()) == 0) {
            ::unlink(made.constData());
            fd_ = fd;
            return;
        }
        if (errno != EEXIST)
            throw give_up(lock_error(errno));
        if (!remove_if_stale(lock))
            break;
    }
    throw give_up({SerialError::Kind::Busy, busy_text});
}

SerialLockFile::~SerialLockFile()
{
    const QByteArray lock = QFile::encodeName(path_);
    if (names_file(lock, fd_))
        ::unlink(lock.constData());
    ::close(fd_);
}
