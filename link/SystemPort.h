#pragma once

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QString>

#include <utility>

// What the program needs of a serial port beyond Qt Serial Port, one implementation per
// operating system.
namespace systemport {

// What QSerialPort::handle() gives: a file descriptor on POSIX systems, a HANDLE on Windows.
using PortHandle = decltype(std::declval<const QSerialPort &>().handle());

// The device that a port name stands for. On POSIX systems a bare name ("ttyUSB0") is the
// device of that name under /dev, a path is taken as given, and symlinks such as
// /dev/serial/by-id/… are resolved, so that every name of one device locks the same device.
// On Windows ("COM3") the name is returned unchanged.
QString devicePath(const QString &portName);

enum class Access
{
    Usable,    // a serial port this user may write to, as far as can be told unopened
    Missing,   // no such device
    NotSerial, // exists, but is no serial port: a file, a directory, /dev/null, a watchdog
    Denied,    // this user may not write to it
};

struct AccessCheck
{
    Access access = Access::Usable;
    QString ownerGroup; // with Denied: the group that owns the device, when known
};

// Looks at the device without opening it, since opening alone can do harm: it arms a
// watchdog, for one. On Windows only opening a COM port tells, so every name is Usable.
AccessCheck checkAccess(const QString &devicePath);

// How the link opens a port. It only ever writes, so write-only where the system allows it.
QIODevice::OpenMode openMode();

// Whether a port that Qt refused with a PermissionError is held by another program, rather
// than refused for a reason of the system's, which the caller then reports in its words.
bool heldByAnotherProgram(const QString &devicePath);

// Whether the link closes and reopens a port after a failed write. Where it must, discarding
// the output queue leaves the port unable to write, or lets the rest of the message out later.
bool reopenAfterFailedWrite();

// Whether the device behind an open port has gone away for good: an adapter unplugged, or the
// master end of a pty closed. The port then fails every write, and only the same adapter
// plugged in again, opened afresh, writes again. Asks the system without waiting.
bool lineGone(PortHandle handle);

// Waits until the system has put every byte handed to it on the line, or the deadline passes.
// `handle` is QSerialPort::handle(). False when bytes are still queued at the deadline, with
// `reason` left empty, or when the system reports a failure, with its reason.
bool waitUntilSent(PortHandle handle, QDeadlineTimer deadline, QString *reason);

} // namespace systemport
