/*
 * Lists the serial ports through Qt and answers questions about their device files from the file
 * system. The path and rights checks do real work on Unix alone, and the mark on Linux alone;
 * elsewhere they return fixed or unchanged values.
 */
#include "qt_serial/serial_ports.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

QStringList present_serial_ports()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        names.append(info.portName()); // COM3
#else
        names.append(info.systemLocation()); // /dev/ttyUSB0
#endif
    }
    return names;
}

QString serial_device_path(const QString& name)
{
#ifdef Q_OS_UNIX
    // The canonical path is empty when no such file exists; the name then passes on as given.
    const QString canonical = QFileInfo(name).canonicalFilePath();
    return canonical.isEmpty() ? name : canonical;
#else
    return name;
#endif
}

bool user_lacks_rights(const QString& name)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(name);
    // Both reading and writing must be allowed. A missing file gives false, since its absence is
    // not a matter of rights.
    return QFileInfo::exists(name) && ::access(path.constData(), R_OK | W_OK) != 0;
#else
    Q_UNUSED(name);
    return false;
#endif
}

std::optional<QByteArray> serial_ports_mark()
{
#ifdef Q_OS_LINUX
    struct stat folder {};
    if (::stat("/dev", &folder) != 0)
        return std::nullopt;
    // A file made or removed in the folder moves its modification and change times.
    QByteArray mark;
    // The raw bytes are only good for comparing one mark with another. Device and inode are
    // included so that another folder mounted in its place also changes the mark.
    for (const qint64 part : {qint64(folder.st_dev), qint64(folder.st_ino),
                              qint64(folder.st_mtim.tv_sec), qint64(folder.st_mtim.tv_nsec),
                              qint64(folder.st_ctim.tv_sec), qint64(folder.st_ctim.tv_nsec)})
        mark.append(reinterpret_cast<const char*>(&part), sizeof part);
    return mark;
#else
    return std::nullopt;
#endif
}
