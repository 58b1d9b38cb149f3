#pragma once

#include <QString>

#include <memory>

// A symlink that gives the virtual port a stable name for as long as the monitor runs. It is
// removed when this object goes, but only while it still points at the port: another program
// may have put its own link there since.
class PortSymlink
{
public:
    // Makes `path` a link to `target`; null, with the reason in `error`, when it cannot. A
    // link that a killed monitor left is replaced: a symlink to a pty (/dev/pts/N) that is
    // gone, or that no monitor holds (VirtualPort's flock). Nothing else is ever replaced.
    static std::unique_ptr<PortSymlink> create(const QString &path, const QString &target,
                                               QString *error);
    ~PortSymlink();

    PortSymlink(const PortSymlink &) = delete;
    PortSymlink &operator=(const PortSymlink &) = delete;

private:
    PortSymlink(QString path, QString target);

    QString m_path;
    QString m_target;
};

// Why `path`, which exists, may not be replaced by a monitor's link; empty when it is a link
// that a monitor left behind.
QString staleLinkFault(const QString &path);
