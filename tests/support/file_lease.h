#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

// A read lease on the file at `path` while it lives (Linux): an open of the file for writing,
// by this process too, waits until the lease ends, as on a slow or stuck network drive.
class FileLease {
public:
    explicit FileLease(const QString& path)
    {
        // The system tells the holder of a lease that someone waits on it by SIGIO, which would
        // end the test.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGIO, &ignore, &saved_action_);
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::fcntl(fd_, F_SETLEASE, F_RDLCK) != 0)
            failure = QStringLiteral("no lease: ") + qt_error_string(errno);
    }
    ~FileLease()
    {
        release();
        ::sigaction(SIGIO, &saved_action_, nullptr);
    }
    FileLease(const FileLease&) = delete;
    FileLease& operator=(const FileLease&) = delete;

    void release()
    {
        if (fd_ >= 0)
            ::close(fd_); // ends the lease
        fd_ = -1;
    }

    QString failure; // empty while the lease holds

private:
    int fd_ = -1;
    struct sigaction saved_action_ = {};
};
