#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// How many descriptors of this process are open on `device`, or on a file.
inline int open_descriptors_on(const QString& device)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd :
         fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == device)
            ++count;
    }
    return count;
}
