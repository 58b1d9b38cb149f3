#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// One run of rs232-send (RS232_SEND, set by the build) as a script makes it.
struct Run
{
    int exitCode = -1; // -1 when it crashed or did not end within 20 s (Wine starts slowly)
    QString out;
    QString err;
};

// Waits for a started process and takes what it printed.
inline Run finishedRun(QProcess &process)
{
    // A process that ended while the test waited for something else has no finish to wait for.
    if (process.error() == QProcess::FailedToStart ||
        (process.state() != QProcess::NotRunning && !process.waitForFinished(20'000)))
        return {};
    // The system's 8-bit text: UTF-8 on Linux, the ANSI code page that Windows' programs
    // write to a pipe.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

inline Run runSend(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(RS232_SEND), arguments);
    return finishedRun(process);
}
