#include "VirtualPort.h"

#include "LineCheck.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

MadeObject<VirtualPort> VirtualPort::create()
{
    std::unique_ptr<VirtualPort> port(new VirtualPort);
    char name[256] = {};
    if (::openpty(&port->m_master, &port->m_slave, name, nullptr, nullptr) != 0)
        return MadeObject<VirtualPort>::failure(QString::fromLocal8Bit(std::strerror(errno)));
    ::fcntl(port->m_master, F_SETFL, ::fcntl(port->m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(port->m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(port->m_slave, F_SETFD, FD_CLOEXEC);
    port->m_path = QFile::decodeName(name);
    ::flock(port->m_slave, LOCK_EX | LOCK_NB);
    port->m_readable = std::make_unique<QSocketNotifier>(port->m_master, QSocketNotifier::Read);
    QObject::connect(port->m_readable.get(), &QSocketNotifier::activated, port->m_readable.get(),
                     [raw = port.get()] { raw->readMaster(); });
    port->watchOpens();
    return {std::move(port), {}};
}

VirtualPort::~VirtualPort()
{
    m_readable.reset();
    m_openedOrClosed.reset();
    for (const int fd : {m_watch, m_master, m_slave}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void VirtualPort::onReceived(std::function<void(const QByteArray &)> receive)
{
    m_receive = std::move(receive);
}

std::optional<QStringList> VirtualPort::lineDifferences() const
{
    if (!m_senderSettings)
        return std::nullopt;
    return ::lineDifferences(*m_senderSettings);
}

void VirtualPort::noteSettings()
{
    termios settings{};
    if (::tcgetattr(m_master, &settings) != 0)
        return;
    // Read after the settings: a sender still open now was open when they were read.
    countOpensAndCloses();
    // Without the watch, who holds the port is not known; the settings of now are the best.
    if (m_sendersOpen > 0 || m_watch < 0)
        m_senderSettings = settings;
}

void VirtualPort::readMaster()
{
    // At most this much a turn, so that a sender that never pauses cannot keep the event loop
    // from a stop signal.
    constexpr int turns = 16;
    char buffer[4096];
    for (int turn = 0; turn < turns; ++turn) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            noteSettings();
            if (m_receive)
                m_receive(QByteArray(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

void VirtualPort::watchOpens()
{
    // Without the watch the port still works; only a killed sender's flag would stay.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0 ||
        ::inotify_add_watch(m_watch, QFile::encodeName(m_path).constData(), IN_OPEN | IN_CLOSE) < 0)
        return;
    m_openedOrClosed = std::make_unique<QSocketNotifier>(m_watch, QSocketNotifier::Read);
    QObject::connect(m_openedOrClosed.get(), &QSocketNotifier::activated, m_openedOrClosed.get(),
                     [this] { countOpensAndCloses(); });
}

void VirtualPort::countOpensAndCloses()
{
    alignas(inotify_event) char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(m_watch, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_OPEN && m_sendersOpen++ == 0)
                m_senderSettings.reset(); // a new sender, whose settings are not known yet
            if (event->mask & IN_CLOSE)
                m_sendersOpen = std::max(0, m_sendersOpen - 1);
            if (event->mask & IN_Q_OVERFLOW)
                m_sendersOpen = 0; // lost count: letting a sender in beats locking all out
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    int exclusive = 0;
    if (m_sendersOpen == 0 && ::ioctl(m_slave, TIOCGEXCL, &exclusive) == 0 && exclusive)
        ::ioctl(m_slave, TIOCNXCL);
}
