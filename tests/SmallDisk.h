#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

// A small, real file system for the faults of a full disk: a tmpfs that only this test sees,
// mounted in a mount namespace of its own by a process that holds it until the test ends,
// and reached through that process's view of the tree (/proc/PID/root). Nothing of the
// machine is mounted on, and the tmpfs goes with its holder, also when the test dies.
class SmallDisk
{
public:
    explicit SmallDisk(int kibibytes = 64)
    {
        if (!m_mountPoint.isValid()) {
            error = QStringLiteral("no folder to mount on");
            return;
        }
        QStringList arguments{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                              QStringLiteral("private")};
        // Without root, a user namespace of its own lets the holder mount.
        if (::geteuid() != 0)
            arguments = QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user")} +
                        arguments;
        arguments << QStringLiteral("sh") << QStringLiteral("-c")
                  << QStringLiteral("mount -t tmpfs -o size=%1k rs232-test \"$0\" && echo mounted "
                                    "&& exec cat")
                         .arg(kibibytes)
                  << m_mountPoint.path();
        m_holder.start(QStringLiteral("unshare"), arguments);
        const QDeadlineTimer deadline(20'000);
        while (!m_holder.canReadLine() && m_holder.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            m_holder.waitForReadyRead(100);
        if (m_holder.readLine().trimmed() != "mounted") {
            error = QStringLiteral("cannot mount a tmpfs in a namespace of its own: %1")
                        .arg(QString::fromLocal8Bit(m_holder.readAllStandardError()).trimmed());
            return;
        }
        m_root =
            QStringLiteral("/proc/%1/root%2").arg(m_holder.processId()).arg(m_mountPoint.path());
    }
    ~SmallDisk()
    {
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(10'000))
            m_holder.kill();
        m_holder.waitForFinished();
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // A file on the small disk.
    QString path(const QString &name) const { return m_root + QLatin1Char('/') + name; }

    QString error; // empty when the disk is there

private:
    QTemporaryDir m_mountPoint;
    QProcess m_holder;
    QString m_root;
};
