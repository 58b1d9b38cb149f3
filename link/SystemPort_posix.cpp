#include "SystemPort.h"

#include "LineSettings.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace systemport {

QString devicePath(const QString &portName)
{
    if (!portName.contains(QLatin1Char('/')))
        return QStringLiteral("/dev/") + portName;
    // Qt would read a relative path as a name under /dev; the operator meant this folder.
    return QDir::isAbsolutePath(portName) ? portName : QDir::current().absoluteFilePath(portName);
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
    if (!S_ISCHR(st.st_mode))
        return {Access::NotSerial, {}};
    if (::access(path.constData(), W_OK) != 0 && errno == EACCES) {
        const group *owner = ::getgrgid(st.st_gid);
        return {Access::Denied, owner ? QString::fromLocal8Bit(owner->gr_name) : QString()};
    }
    return {};
}

bool waitUntilSent(qintptr handle, QDeadlineTimer deadline, QString *reason)
{
    using namespace std::chrono;
    const int fd = static_cast<int>(handle);
    // tcdrain() would do this, but it blocks without limit when the line is held up.
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0) {
            if (errno == ENOTTY || errno == EINVAL)
                return true; // a device that cannot tell keeps no queue we could wait for
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (queued == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        const auto nap = std::clamp<microseconds>(wireTime(queued), 500us, 10ms);
        std::this_thread::sleep_for(std::min<microseconds>(
            nap, duration_cast<microseconds>(deadline.remainingTimeAsDuration())));
    }
}

} // namespace systemport
