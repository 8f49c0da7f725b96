#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

// tavro-send as a script runs it, beside the test program.
struct TavroSendRun {
    int exit_code = -1; // -1 when it did not end normally
    QString out;
    QString err;
};

inline QString tavro_send_path()
{
    return QCoreApplication::applicationDirPath() + "/tavro-send";
}

inline TavroSendRun run_tavro_send(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(tavro_send_path(), arguments);
    if (!process.waitForStarted(10000))
        qFatal("tavro-send did not start");
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        qFatal("tavro-send did not end");
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A message as tavro-send writes it to standard error: one line.
inline QString line_of(const QString& message)
{
    return message.trimmed() + u'\n';
}
