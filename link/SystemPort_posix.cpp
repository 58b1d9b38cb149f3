#include "SystemPort.h"

#include "OutputQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace systemport {

namespace {

// Linux gives pty slaves the majors 136 to 143 and, unlike every other tty, no sysfs entry.
constexpr unsigned firstPtySlaveMajor = 136;
constexpr unsigned lastPtySlaveMajor = 143;

// A character device is a serial port when the kernel files it under the tty class.
bool isTty(dev_t device)
{
    const unsigned major = ::major(device);
    if (major >= firstPtySlaveMajor && major <= lastPtySlaveMajor)
        return true;
    const QString subsystem =
        QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(major).arg(::minor(device));
    return QFileInfo(QFileInfo(subsystem).symLinkTarget()).fileName() == QLatin1String("tty");
}

} // namespace

QString devicePath(const QString &portName)
{
    QString path = portName;
    if (!portName.contains(QLatin1Char('/')))
        path = QStringLiteral("/dev/") + portName;
    else if (!QDir::isAbsolutePath(portName))
        // Qt would read a relative path as a name under /dev; the operator meant this folder.
        path = QDir::current().absoluteFilePath(portName);
    const QString device = QFileInfo(path).canonicalFilePath();
    return device.isEmpty() ? path : device;
}

AccessCheck checkAccess(const QString &devicePath)
{
    const QByteArray path = QFile::encodeName(devicePath);
    struct stat st
    {};
    if (::stat(path.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {Access::Missing, {}};
        return {};
    }
    if (!S_ISCHR(st.st_mode) || !isTty(st.st_rdev))
        return {Access::NotSerial, {}};
    if (::access(path.constData(), W_OK) != 0 && errno == EACCES) {
        const group *owner = ::getgrgid(st.st_gid);
        return {Access::Denied, owner ? QString::fromLocal8Bit(owner->gr_name) : QString()};
    }
    return {};
}

QIODevice::OpenMode openMode()
{
    // A port opened for reading would gather whatever a chatty device sends, and Qt keeps
    // signalling a read end once the far end hangs up.
    return QIODevice::WriteOnly;
}

bool heldByAnotherProgram(const QString &)
{
    // checkAccess() found the device writable, so what remains is another program's lock
    // file or its exclusive flag (TIOCEXCL).
    return true;
}

bool reopenAfterFailedWrite()
{
    // tcflush() drops what is queued, and the port writes again at once.
    return false;
}

bool lineGone(PortHandle handle)
{
    // The kernel hangs a tty up when its device goes (usb-serial, cdc_acm, a pty's master),
    // and a hung-up tty reports POLLHUP for good, whatever it was opened for.
    pollfd status{handle, 0, 0};
    return ::poll(&status, 1, 0) > 0 && (status.revents & (POLLHUP | POLLNVAL)) != 0;
}

bool waitUntilSent(PortHandle handle, QDeadlineTimer deadline, QString *reason)
{
    const int fd = handle;
    return waitForEmptyQueue(
        [fd](QString *failure) -> qint64 {
            int queued = 0;
            if (::ioctl(fd, TIOCOUTQ, &queued) == 0)
                return queued;
            if (errno == ENOTTY || errno == EINVAL)
                return 0; // a device that cannot tell keeps no queue we could wait for
            *failure = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        },
        deadline, reason);
}

} // namespace systemport
