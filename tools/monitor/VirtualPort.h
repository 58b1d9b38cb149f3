#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include "Made.h"
#include <functional>
#include <memory>

#include <optional>
#include <termios.h>

// The pty that a sender opens as its port. The monitor keeps the slave end open too, so that
// the master never reads a hang-up between two opens of the sender.
//
// A sender opens a tty for itself alone with TIOCEXCL and clears it on close. One that is
// killed cannot, and since the monitor's own slave keeps the tty alive, the flag would outlive
// the sender and refuse every later sender who is not root. So the port watches the slave for
// opens and closes, and clears the flag when the last sender's close leaves it set.
//
// The monitor holds an flock on its slave, so that another monitor can tell a link to a live
// virtual port from one that a killed monitor left behind (PortSymlink).
class VirtualPort
{
public:
    // None, with the system's reason, when no pty can be had.
    static MadeObject<VirtualPort> create();
    ~VirtualPort();

    VirtualPort(const VirtualPort &) = delete;
    VirtualPort &operator=(const VirtualPort &) = delete;

    // The path a sender opens, such as /dev/pts/7.
    QString path() const { return m_path; }

    // Calls `receive` on the event loop with the bytes that each read of the master brings.
    void onReceived(std::function<void(const QByteArray &)> receive);

    // How the line settings differ from the device's (LineCheck.h) that the sender used while
    // it held the port, read when its bytes came; none when it closed the port before they
    // were read, since a sender such as Qt puts the old settings back as it closes.
    std::optional<QStringList> lineDifferences() const;

private:
    VirtualPort() = default;
    void readMaster();
    void watchOpens();
    void countOpensAndCloses();
    void noteSettings();

    int m_master = -1;
    int m_slave = -1;
    int m_watch = -1; // inotify on the slave's path
    int m_sendersOpen = 0;
    std::optional<termios> m_senderSettings; // as the sender that holds the port set them
    QString m_path;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_openedOrClosed;
    std::function<void(const QByteArray &)> m_receive;
};
