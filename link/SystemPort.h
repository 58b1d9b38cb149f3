#pragma once

#include <QDeadlineTimer>
#include <QString>

// What the program needs of a serial port beyond Qt Serial Port, one implementation per
// operating system.
namespace systemport {

// The device that a port name stands for. On POSIX systems a bare name ("ttyUSB0") is the
// device of that name under /dev and a path is taken as given; on Windows ("COM3") Qt maps
// the name itself, so it is returned unchanged.
QString devicePath(const QString &portName);

enum class Access
{
    Usable,    // nothing known against opening it; Qt reports what remains
    Missing,   // no such device
    NotSerial, // exists, but is no character device (a regular file, a directory)
    Denied,    // this user may not write to it
};

struct AccessCheck
{
    Access access = Access::Usable;
    QString ownerGroup; // with Denied: the group that owns the device, when known
};

// Looks at the device without opening it, so that a file that is no port is never touched.
AccessCheck checkAccess(const QString &devicePath);

// Waits until the system has put every byte handed to it on the line, or the deadline passes.
// `handle` is QSerialPort::handle(). False when bytes are still queued at the deadline, with
// `reason` left empty, or when the system reports a failure, with its reason.
bool waitUntilSent(qintptr handle, QDeadlineTimer deadline, QString *reason);

} // namespace systemport
