/*
 * Makes, replaces and removes a symlink that other programs may touch at any time. create() first
 * tries a plain symlink(), and only when the name is taken asks staleLinkFault() whether the entry
 * there may go. It then swaps a new link in and checks what came out. The destructor reads the
 * link again before it unlinks it.
 */
#include "PortSymlink.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// readlink() fails on a missing path or on anything but a symlink, and both give none. It adds no
// terminating zero, so the name is built from the returned length.
std::optional<QString> linkTarget(const QByteArray &link)
{
    char pointsAt[4096] = {};
    const ssize_t length = ::readlink(link.constData(), pointsAt, sizeof pointsAt - 1);
    if (length <= 0)
        return std::nullopt;
    return QFile::decodeName(QByteArray(pointsAt, length));
}

} // namespace

QString staleLinkFault(const QString &path, const QString &ownPort)
{
    const QByteArray link = QFile::encodeName(path);
    struct stat status = {};
    // lstat() looks at the link itself; stat() would follow it and fail on a link whose pty is
    // gone, the very case to be recognised.
    if (::lstat(link.constData(), &status) != 0)
        return systemError(errno);
    if (!S_ISLNK(status.st_mode))
        return QStringLiteral("it exists and is no symlink");
    // Anchored at both ends: "/dev/pts/7" matches, "/dev/pts/ptmx" and "/dev/pts/7/x" do not.
    static const QRegularExpression ptyPath(QStringLiteral("^/dev/pts/\\d+$"));
    const std::optional<QString> target = linkTarget(link);
    if (!target || !ptyPath.match(*target).hasMatch())
        return QStringLiteral("it is a symlink, but not to a virtual port");
    if (*target == ownPort)
        return {}; // the number was free for the caller's pty: the one it named is gone
    // A monitor that kept no lock beside its link still holds an flock on its pty.
    const int pty = ::open(QFile::encodeName(*target).constData(),
                           O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty < 0) {
        if (errno == ENOENT || errno == EIO || errno == ENXIO)
            return {}; // the pty is gone
        // Errors such as EACCES or EBUSY do not show that the pty is gone, so the link is left
        // alone.
        return QStringLiteral("it points at %1, which a sender may hold (%2)")
            .arg(*target, systemError(errno));
    }
    // An flock belongs to the open file, so this fresh open collides with a lock taken through
    // another one. A lock won here ends with the close that follows.
    const bool held = ::flock(pty, LOCK_EX | LOCK_NB) != 0;
    ::close(pty);
    if (held)
        return QStringLiteral("a running monitor's virtual port is there");
    return {};
}

PortSymlink::PortSymlink(QString path, QString target)
    : m_path(std::move(path))
    , m_target(std::move(target))
{}

MadeObject<PortSymlink> PortSymlink::create(const QString &path, const QString &target)
{
    const QByteArray link = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(target);
    // symlink() never overwrites and reports EEXIST even for a dangling link, so the name needs no
    // test beforehand.
    if (::symlink(to.constData(), link.constData()) == 0)
        return {std::unique_ptr<PortSymlink>(new PortSymlink(path, target)), {}};
    if (errno != EEXIST)
        return MadeObject<PortSymlink>::failure(systemError(errno));
    if (const QString fault = staleLinkFault(path, target); !fault.isEmpty())
        return MadeObject<PortSymlink>::failure(
            QStringLiteral("%1: %2").arg(systemError(EEXIST), fault));
    // A new link beside it, swapped with the old one in one step; if what was swapped out is
    // no longer the stale link (someone put a file there in the meantime), it is swapped back.
    const QByteArray fresh = link + ".rs232-monitor-" + QByteArray::number(::getpid());
    const std::optional<QString> stale = linkTarget(link);
    // For the path /tmp/tty and process 42 this is /tmp/tty.rs232-monitor-42. It is in the same
    // directory because a rename cannot cross file systems.
    if (::symlink(to.constData(), fresh.constData()) != 0)
        return MadeObject<PortSymlink>::failure(systemError(errno));
    if (::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) !=
        0) {
        // Kept before unlink(), which may overwrite errno.
        const QString reason = systemError(errno);
        ::unlink(fresh.constData());
        return MadeObject<PortSymlink>::failure(
            QStringLiteral("cannot replace the link a stopped monitor left: %1").arg(reason));
    }
    struct stat swapped = {};
    // After the exchange the old entry sits under the `fresh` name. It is deleted only if it is
    // still a symlink with the target read before the swap.
    if (::lstat(fresh.constData(), &swapped) != 0 || !S_ISLNK(swapped.st_mode) ||
        linkTarget(fresh) != stale) {
        ::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
        ::unlink(fresh.constData());
        return MadeObject<PortSymlink>::failure(
            QStringLiteral("%1 changed while it was being replaced").arg(path));
    }
    ::unlink(fresh.constData());
    return {std::unique_ptr<PortSymlink>(new PortSymlink(path, target)), {}};
}

PortSymlink::~PortSymlink()
{
    const QByteArray link = QFile::encodeName(m_path);
    // A missing link, or a file put in its place, gives none, which never equals m_target, so it
    // stays.
    if (linkTarget(link) == m_target)
        ::unlink(link.constData());
}
