#pragma once

#include "Made.h"

#include <QString>

#include <memory>

// A symlink that gives the virtual port a stable name for as long as the monitor runs. It is
// removed when this object goes, but only while it still points at the port: another program
// may have put its own link there since.
class PortSymlink
{
public:
    // Makes `path` a link to `target`, the caller's pty; none, with the reason, when it
    // cannot. The caller holds the link's lock (MonitorLink.h), so a link that is there was
    // left by a monitor that stopped, perhaps killed: a symlink to a pty (/dev/pts/N) is
    // replaced, also when the pty's number is now the caller's own. Nothing else is ever
    // replaced.
    static MadeObject<PortSymlink> create(const QString &path, const QString &target);
    ~PortSymlink();

    PortSymlink(const PortSymlink &) = delete;
    PortSymlink &operator=(const PortSymlink &) = delete;

private:
    PortSymlink(QString path, QString target);

    QString m_path;
    QString m_target;
};

// Why `path`, which exists, may not be replaced by the link to `ownPort`; empty when it is a
// link that a monitor left behind.
QString staleLinkFault(const QString &path, const QString &ownPort);
