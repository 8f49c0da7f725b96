#include "console/platform.h"

#include "console/trace.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

bool dpi()
{
#ifdef Q_OS_WIN
    trace::line({"nt"});
    // Looked up at run time, so that the console also starts where the shell lacks it.
    using SetAwareness = HRESULT(WINAPI*)(int);
    HMODULE shcore = LoadLibraryW(L"Shcore.dll");
    if (!shcore) {
        trace::line({"Error, no DPI awareness: ", "Shcore.dll could not be loaded"});
        return false;
    }
    auto set_awareness =
        reinterpret_cast<SetAwareness>(GetProcAddress(shcore, "SetProcessDpiAwareness"));
    if (!set_awareness) {
        trace::line({"Error, no DPI awareness: ", "SetProcessDpiAwareness is missing"});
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
