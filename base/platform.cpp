#include "base/platform.h"

#include "base/trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

#include <cerrno>

bool dpi()
{
#ifdef Q_OS_WIN
    trace::line({"nt"});
    // Looked up at run time, so that the console also starts where the shell lacks it.
    using SetAwareness = long(__stdcall*)(int);
    const auto set_awareness = reinterpret_cast<SetAwareness>(
        QLibrary::resolve(QStringLiteral("Shcore"), "SetProcessDpiAwareness"));
    if (!set_awareness) {
        trace::line(
            {"Error, no DPI awareness: ", "SetProcessDpiAwareness not found in Shcore.dll"});
        return false;
    }
    constexpr int system_dpi_aware = 1;
    set_awareness(system_dpi_aware); // its result is not needed: Qt copes with either state
    trace::line({"DPI awareness set"});
    return true;
#else
    trace::line({"posix"});
    return false;
#endif
}

void precise_timers()
{
#ifdef Q_OS_LINUX
    prctl(PR_SET_TIMERSLACK, 1UL); // one nanosecond; zero would restore the default
#endif
}

QString resource_path(const QString& relative_path)
{
    // The resources travel next to the program; without a running application, fall back
    // to the current directory.
    QString base;
    if (QCoreApplication::instance())
        base = QCoreApplication::applicationDirPath();
    if (base.isEmpty())
        base = QDir::currentPath();
    return QDir(base).filePath(relative_path);
}

int write_more(int fd, const QByteArray& bytes, qsizetype& done)
{
    for (;;) {
        const char* rest = bytes.constData() + done;
#ifdef Q_OS_WIN
        const long long written = ::_write(fd, rest, unsigned(bytes.size() - done));
#else
        const long long written = ::write(fd, rest, size_t(bytes.size() - done));
#endif
        if (written > 0) {
            done += qsizetype(written);
            return 0;
        }
        if (written == 0)
            return EIO; // a device that takes nothing would be waited on forever
        if (errno != EINTR)
            return errno;
    }
}

#ifdef Q_OS_UNIX
int write_all(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        if (const int error = write_more(fd, bytes, done))
            return error;
    }
    return 0;
}
#endif
