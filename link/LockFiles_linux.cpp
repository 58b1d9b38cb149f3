/*
 * Tells by its lock files whether a process holds a serial port. clearStaleLocks tries one file
 * name in each folder in turn and returns at the first lock it must not or cannot remove, so Free
 * comes only after the last folder.
 */
#include "LockFiles.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <unistd.h>

namespace {

// The process number a lock file names, in either form; none for an empty file or one that
// holds anything else, such as the binary form of old UUCP programs.
std::optional<qint64> lockHolder(QFile &lock)
{
    bool number = false;
    // At most 63 bytes of the first line are read, whatever the file holds; trimming turns "
    // 1234" into 1234.
    const qint64 pid = lock.readLine(64).trimmed().toLongLong(&number);
    // kill() takes zero and negative numbers as process groups, and one too large for pid_t would
    // change in the cast, so none of them may reach runs().
    if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return pid;
}

// Signal 0 is not delivered; kill() only checks that the process is there and may be signalled.
bool runs(qint64 pid)
{
    // EPERM: it runs, as another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QStringList lockFolders()
{
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock")};
}

QString lockFileName(const QString &devicePath)
{
    QString name = devicePath.startsWith(QLatin1String("/dev/")) ? devicePath.mid(5) : devicePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

PortLock clearStaleLocks(const QString &devicePath, const QStringList &folders)
{
    const QString name = lockFileName(devicePath);
    for (const QString &folder : folders) {
        QFile lock(folder + QLatin1Char('/') + name);
        if (!lock.open(QIODevice::ReadOnly)) {
            // A file that exists but cannot be opened may name a live process, so it must not pass
            // for a free port.
            if (lock.exists())
                return {PortLock::State::Unreadable, lock.fileName(), 0, lock.errorString()};
            continue;
        }
        const std::optional<qint64> pid = lockHolder(lock);
        lock.close();
        if (!pid)
            return {PortLock::State::Unreadable, lock.fileName(), 0, {}};
        if (runs(*pid))
            return {PortLock::State::Held, lock.fileName(), *pid, {}};
        // ENOENT means that the file has gone in the meantime, which is just as good.
        if (::unlink(QFile::encodeName(lock.fileName()).constData()) != 0 && errno != ENOENT)
            return {PortLock::State::StaleKept, lock.fileName(), *pid,
                    QString::fromLocal8Bit(std::strerror(errno))};
    }
    return {};
}
