#include "SystemPort.h"

#include "LinuxTerminals.h"
#include "MonitorLink.h"
#include "NamedPath_linux.h"
#include "OutputQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace systemport {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The device number of this process's controlling terminal, from the tty_nr field of
// /proc/self/stat; 0 when it has none. A pty slave is the terminal of whoever runs in it, and
// /dev/stdout, /proc/self/fd/0 and a link to /dev/pts/N all lead there by another name.
dev_t controllingTerminal()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    // state, ppid, pgrp, session, tty_nr
    const unsigned long number = fields.size() > 4 ? fields.at(4).toULong() : 0;
    return ::makedev((number >> 8) & 0xfff, (number & 0xff) | ((number >> 12) & 0xfff00));
}

// A character device is a serial port when the kernel files it under the tty class and it is
// no terminal of this machine's own. Pty slaves have no sysfs entry, unlike every other tty.
AccessCheck classify(dev_t device)
{
    if (const dev_t terminal = controllingTerminal(); terminal != 0 && terminal == device)
        return {Access::NotSerial, {}, {}, QStringLiteral("the terminal this program runs in")};
    switch (linuxTtyKind(::major(device), ::minor(device))) {
    case TtyKind::PtySlave:
        return {};
    case TtyKind::ControllingTerminal:
        return {Access::NotSerial, {}, {}, QStringLiteral("the terminal this program runs in")};
    case TtyKind::Console:
        return {Access::NotSerial, {}, {}, QStringLiteral("the system console")};
    case TtyKind::VirtualConsole:
        return {Access::NotSerial, {}, {}, QStringLiteral("a virtual console")};
    case TtyKind::PtyMultiplexer:
        return {Access::NotSerial,
                {},
                {},
                QStringLiteral("the pseudo-terminal multiplexer, which makes a new terminal "
                               "that nothing reads")};
    case TtyKind::Port:
        break;
    }
    const QString subsystem =
        QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(::major(device)).arg(::minor(device));
    if (QFileInfo(QFileInfo(subsystem).symLinkTarget()).fileName() == QLatin1String("tty"))
        return {};
    return {Access::NotSerial, {}, {}, {}};
}

QString nameOfGroup(gid_t id)
{
    const group *entry = ::getgrgid(id);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(id);
}

QString nameOfUser(uid_t id)
{
    const passwd *entry = ::getpwuid(id);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(id);
}

bool isPtySlave(int fd)
{
    struct stat st = {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
           linuxTtyKind(::major(st.st_rdev), ::minor(st.st_rdev)) == TtyKind::PtySlave;
}

} // namespace

QString namedPath(const QString &portName)
{
    if (!portName.contains(QLatin1Char('/')))
        return QStringLiteral("/dev/") + portName;
    if (!QDir::isAbsolutePath(portName))
        return QDir::current().absoluteFilePath(portName);
    return portName;
}

QString devicePath(const QString &portName)
{
    const QString path = namedPath(portName);
    const QString device = QFileInfo(path).canonicalFilePath();
    return device.isEmpty() ? path : device;
}

bool leftByStoppedMonitor(const QString &portName)
{
    const QString path = namedPath(portName);
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
           monitorlink::holder(path) == monitorlink::Holder::Stopped;
}

QString shownName(const QString &devicePath)
{
    return devicePath;
}

AccessCheck checkAccess(const QString &devicePath)
{
    const QByteArray path = QFile::encodeName(devicePath);
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {Access::Missing, {}, {}, {}};
        return {Access::Unreadable, {}, {}, systemReason(errno)};
    }
    if (!S_ISCHR(st.st_mode))
        return {Access::NotSerial, {}, {}, {}};
    if (const AccessCheck kind = classify(st.st_rdev); kind.access != Access::Usable)
        return kind;
    if (::access(path.constData(), W_OK) != 0 && errno == EACCES) {
        // Joining the group helps only where the group may write.
        const bool groupWrites = (st.st_mode & S_IWGRP) != 0;
        return {Access::Denied,
                groupWrites ? nameOfGroup(st.st_gid) : QString(),
                nameOfUser(st.st_uid),
                {}};
    }
    return {};
}

PortLock checkLocks(const QString &devicePath)
{
    return clearStaleLocks(devicePath);
}

QIODevice::OpenMode openMode()
{
    // A port opened for reading would gather whatever a chatty device sends, and Qt keeps
    // signalling a read end once the far end hangs up.
    return QIODevice::WriteOnly;
}

FailedOpen diagnoseFailedOpen(const QString &devicePath, QSerialPort::SerialPortError error)
{
    // Qt says PermissionError for its lock file, for EACCES and for EBUSY alike.
    if (error != QSerialPort::PermissionError)
        return FailedOpen::SystemReason;
    if (clearStaleLocks(devicePath).state == PortLock::State::Held)
        return FailedOpen::InUse;
    // Another program's exclusive flag (TIOCEXCL) makes every later open fail with EBUSY.
    const int fd = ::open(QFile::encodeName(devicePath).constData(),
                          O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return FailedOpen::SystemReason;
    }
    return errno == EBUSY ? FailedOpen::InUse : FailedOpen::SystemReason;
}

QueueView outputProgress(PortHandle handle, qint64 size, qint64 pending)
{
    QueueView view;
    // Qt writes straight to the descriptor, so whatever it no longer holds, the system took.
    view.handedToSystem = size - pending;
    int queued = 0;
    if (!isPtySlave(handle) && ::ioctl(handle, TIOCOUTQ, &queued) == 0)
        view.queuedBySystem = queued;
    return view;
}

bool handsOverItself()
{
    return true;
}

bool showsOutputQueue(PortHandle handle)
{
    // A pty passes on at once what it takes: TIOCOUTQ is always 0 there, and tcflush() on its
    // slave discards what the master has not read yet, messages that were reported sent.
    return !isPtySlave(handle);
}

bool leftForTheLine(PortHandle handle, const QueueWait &)
{
    // A UART drains a short message before the first look at its queue.
    return showsOutputQueue(handle);
}

bool reopenAfterFailedWrite()
{
    // tcflush() drops what is queued, and the port writes again at once.
    return false;
}

bool lineGone(PortHandle handle, const QString &)
{
    // The kernel hangs a tty up when its device goes (usb-serial, cdc_acm, a pty's master),
    // and a hung-up tty reports POLLHUP for good, whatever it was opened for.
    pollfd status{handle, 0, 0};
    return ::poll(&status, 1, 0) > 0 && (status.revents & (POLLHUP | POLLNVAL)) != 0;
}

QueueWait waitUntilSent(PortHandle handle, QDeadlineTimer deadline)
{
    const int fd = handle;
    return waitForEmptyQueue(
        [fd]() -> QueueReading {
            int queued = 0;
            if (::ioctl(fd, TIOCOUTQ, &queued) == 0)
                return {queued, {}};
            if (errno == ENOTTY || errno == EINVAL)
                return {0, {}}; // a device that cannot tell keeps no queue we could wait for
            return {-1, systemReason(errno)};
        },
        deadline);
}

} // namespace systemport
