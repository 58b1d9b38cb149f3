#include "MonitorLink.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace monitorlink {

namespace {

bool sameFile(int fd, const QByteArray &path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

QString lockPath(const QString &linkPath)
{
    return linkPath + QStringLiteral(".lock");
}

Holder holder(const QString &linkPath)
{
    const QByteArray path = QFile::encodeName(lockPath(linkPath));
    struct stat st = {};
    // Only a regular file is a monitor's lock: opening anything else may do harm.
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Holder::None;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Holder::None;
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd); // drops the shared lock, if taken
    return free ? Holder::Stopped : Holder::Running;
}

Lock::Lock(const QString &linkPath)
    : m_path(lockPath(linkPath))
{
    const QByteArray path = QFile::encodeName(m_path);
    // A monitor that ends removes the file while it holds the lock; one that opened the file
    // just before would then lock a file that no longer has the name, so it opens it again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            m_error = errno == EWOULDBLOCK ? QStringLiteral("a running monitor's virtual port "
                                                            "is there")
                                           : QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return;
        }
        if (sameFile(fd, path)) {
            // The monitor's process number, for a person who wonders whose lock it is.
            const QByteArray pid = QByteArray::number(::getpid()) + '\n';
            if (::ftruncate(fd, 0) == 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, pid.constData(), pid.size());
            }
            m_fd = fd;
            m_error.clear();
            return;
        }
        ::close(fd);
    }
    m_error = QStringLiteral("its lock file %1 keeps changing").arg(m_path);
}

Lock::~Lock()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

} // namespace monitorlink
