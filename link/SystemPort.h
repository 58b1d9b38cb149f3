#pragma once

#include "LockFiles.h"
#include "OutputQueue.h"

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QString>

#include <utility>

// What the program needs of a serial port beyond Qt Serial Port, one implementation per
// operating system.
namespace systemport {

// What QSerialPort::handle() gives: a file descriptor on Linux, a HANDLE on Windows.
using PortHandle = decltype(std::declval<const QSerialPort &>().handle());

// The device that a port name stands for. On Linux a bare name ("ttyUSB0") is the
// device of that name under /dev, a path is taken as given, and symlinks such as
// /dev/serial/by-id/… are resolved, so that every name of one device locks the same device.
// On Windows the name is taken as people type it: surrounding spaces go, and COMn in any case,
// with or without a trailing colon, becomes \\.\COMn, the only form that opens COM10 and up.
QString devicePath(const QString &portName);

// Whether `portName` is a link that a stopped rs232-monitor left (MonitorLink.h): its pty may
// now be another program's terminal, so the link leads nowhere that may be written to. Never
// on Windows.
bool leftByStoppedMonitor(const QString &portName);

// The device as the operator reads it in an error: on Windows without the \\.\ prefix.
QString shownName(const QString &devicePath);

enum class Access
{
    Usable,     // a serial port this user may write to, as far as can be told unopened
    Missing,    // no such device
    NotSerial,  // exists, but is no serial port: a file, a directory, /dev/null, a console
    Denied,     // this user may not write to it
    Unreadable, // the system cannot tell what it is: a folder on the way may not be entered,
                // the name is too long, symlinks loop; `reason` says which
};

struct AccessCheck
{
    Access access = Access::Usable;
    QString ownerGroup; // Denied: the group that owns the device, when that group may write
    QString owner;      // Denied: the user that owns the device
    QString reason;     // NotSerial: what it is instead, when known; Unreadable: the system's
};

// Looks at the device without opening it, since opening alone can do harm: it arms a
// watchdog, makes a pty that nothing reads, or writes to a console. On Linux the console, the
// virtual consoles, /dev/tty and the pty multiplexer are told apart by their device numbers,
// whatever name or link leads to them. On Windows only opening a COM port tells, so only a
// file or folder of that name is refused here.
AccessCheck checkAccess(const QString &devicePath);

// Whether another program's lock file keeps the port (LockFiles.h), looked at before Qt
// Serial Port takes its own lock: Qt would take a live lock of another program's for stale
// and remove it. Stale locks are removed. Always free on Windows, where the system itself
// lets only one program open a port.
PortLock checkLocks(const QString &devicePath);

// How the link opens a port. It only ever writes, so write-only where the system allows it.
QIODevice::OpenMode openMode();

enum class FailedOpen
{
    InUse,        // another program holds the port
    NotSerial,    // it opened, but the system takes it for no serial port (Windows: NUL)
    SystemReason, // anything else: the caller reports the system's reason
};

// Why Qt could not open a device that checkAccess() found usable. Tells "in use" only from
// the system's own answer: a live lock file or EBUSY on Linux, a second open refused
// on Windows.
FailedOpen diagnoseFailedOpen(const QString &devicePath, QSerialPort::SerialPortError error);

// How far a write that the deadline caught has got (Stall.h). `pending` is
// QSerialPort::bytesToWrite(), `size` the message's.
struct QueueView
{
    qint64 handedToSystem = -1;
    qint64 queuedBySystem = -1;
};
QueueView outputProgress(PortHandle handle, qint64 size, qint64 pending);

// Whether the link hands its bytes to the system itself (handOver), past Qt's write buffer.
// On Linux it does: what the system has not taken then stays with the link, and a message
// that the deadline caught is taken back without a flush or a reopen, which would discard what
// a pty holds of earlier messages (Qt 6.5 and later flush both directions when a port opens).
// On Windows Qt writes, with overlapped I/O.
bool handsOverItself();

struct HandOver
{
    qint64 taken = 0; // bytes the system took, in order from the first
    QueueWait wait;   // Sent: all of them; Deadline: the system took no more in time
};
// Writes `bytes` to the port's descriptor as far as the system takes them before `deadline`,
// without waiting for the line. Only where handsOverItself().
HandOver handOver(PortHandle handle, QByteArrayView bytes, QDeadlineTimer deadline);

// Whether the system tells the link when a message has left it: false for a pty, which shows
// no output queue, so that a message it took may still wait for the reader.
bool showsOutputQueue(PortHandle handle);

// Whether a send that `wait` ended as sent is known to have left the system for the line: not
// where the system took it without ever showing it queued, as a pty does, and on Windows a
// driver that counts nothing (Wine's, over a pty).
bool leftForTheLine(PortHandle handle, const QueueWait &wait);

// Whether the link closes and reopens a port after a failed write. Where it must, discarding
// the output queue leaves the port unable to write, or lets the rest of the message out later.
bool reopenAfterFailedWrite();

// Whether the device behind an open port has gone away for good: an adapter unplugged, or the
// master end of a pty closed. The port then fails every write, and only the same adapter
// plugged in again, opened afresh, writes again. `devicePath` is the port's device
// (devicePath()), which a system that cannot tell from the handle alone looks for. Asks the
// system without waiting.
bool lineGone(PortHandle handle, const QString &devicePath);

// Waits until the system has put every byte handed to it on the line, or the deadline passes.
// `handle` is QSerialPort::handle().
QueueWait waitUntilSent(PortHandle handle, QDeadlineTimer deadline);

} // namespace systemport
