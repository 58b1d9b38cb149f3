#pragma once

#include <QString>

// The link that rs232-monitor --link makes to its virtual port (/dev/pts/N) has a lock file
// beside it, "LINK.lock", on which the monitor holds an flock while it runs. A pty's number
// is given to the next program that asks once the pty is gone, so the link alone cannot tell
// a running monitor's port from another program's terminal; the lock can, since the system
// drops it with the process that held it, however it ended.
namespace monitorlink {

QString lockPath(const QString &linkPath);

enum class Holder
{
    None,    // no lock file: no monitor made this link, or one that kept none
    Running, // a monitor holds the lock
    Stopped, // the monitor that made the link has ended, perhaps killed
};

// Who holds the link's lock, asked without waiting and without taking it.
Holder holder(const QString &linkPath);

// The lock of a monitor that is about to make `linkPath`; released, and its file removed, with
// the object. A lock that a stopped monitor left is taken over.
class Lock
{
public:
    // Takes the lock; isHeld() says whether it could, and error() why not.
    explicit Lock(const QString &linkPath);
    ~Lock();

    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

    bool isHeld() const { return m_fd >= 0; }
    QString error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

} // namespace monitorlink
