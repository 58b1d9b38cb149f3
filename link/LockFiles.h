#pragma once

#include <QString>
#include <QStringList>

// The lock files that programs take for a serial port on Linux, by the UUCP convention:
// "LCK..ttyUSB0" (a device under /dev/pts gives "LCK..pts_3") in a lock folder, holding the
// holder's process number, either alone, right-aligned in ten characters (minicom, lockdev,
// the UUCP programs), or on the first of the lines of a QLockFile (Qt Serial Port, which the
// link takes too). A lock whose process lives holds the port, whatever program made it; a lock
// whose process has ended is stale, and the convention lets the next program remove it.

// The folders that Qt Serial Port and the programs above look in, in Qt's order.
QStringList lockFolders();

// "LCK..pts_3" for /dev/pts/3.
QString lockFileName(const QString &devicePath);

struct PortLock
{
    enum class State
    {
        Free,       // no lock file, or only stale ones, which are removed
        Held,       // `file` names process `pid`, which runs
        Unreadable, // `file` names no process: it is empty, or holds something else
        StaleKept,  // `file` names `pid`, which has ended, but cannot be removed: `reason`
    };
    State state = State::Free;
    QString file;
    qint64 pid = 0;
    QString reason;
};

// Looks at the lock files of `devicePath` in `folders` and removes the stale ones, so that the
// port can be locked anew.
PortLock clearStaleLocks(const QString &devicePath, const QStringList &folders = lockFolders());
