/*
 * Opens a pty and plays the device on its master end, while the slave end stays open for the line
 * settings and for holding output back. The master is non-blocking, so reads wait in poll()
 * against a deadline and return what came by then. readFor() repeats read() until its window
 * closes or nothing more comes. After hangUp() the master is -1 and reads return empty at once.
 */
#include "PtyDevice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

PtyDevice::PtyDevice()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
    m_slavePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

PtyDevice::~PtyDevice()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

QByteArray PtyDevice::read(qsizetype count, std::chrono::milliseconds deadline)
{
    QByteArray got;
    if (m_master < 0)
        return got;
    const QDeadlineTimer timer(deadline);
    // A window's event loop goes on while its test waits for the bytes: a message may wait on
    // a timer for its pause.
    const bool window = QCoreApplication::instance() &&
                        QThread::currentThread() == QCoreApplication::instance()->thread();
    while (got.size() < count) {
        if (window)
            QCoreApplication::processEvents();
        pollfd p{m_master, POLLIN, 0};
        // On the application's thread each poll lasts at most 5 ms, so that events are handled
        // between polls; on another thread one poll may wait for all the time left.
        const int slice = static_cast<int>(window ? std::min<qint64>(timer.remainingTime(), 5)
                                                  : timer.remainingTime());
        const int ready = ::poll(&p, 1, slice);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && window && !timer.hasExpired())
            continue;
        if (ready <= 0)
            break;
        char buffer[512];
        // Takes no more than was asked for: bytes beyond `count` stay in the pty for the next
        // read, which is how expectExactly() finds extra ones.
        const auto want = std::min<qsizetype>(count - got.size(), sizeof buffer);
        const ssize_t n = ::read(m_master, buffer, static_cast<size_t>(want));
        if (n > 0)
            got.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
        // Checked after the read, so bytes already waiting are still taken when the deadline is
        // zero.
        if (timer.hasExpired())
            break;
    }
    return got;
}

QByteArray PtyDevice::readFor(std::chrono::milliseconds window)
{
    QByteArray got;
    const QDeadlineTimer timer(window);
    while (!timer.hasExpired()) {
        const QByteArray more = read(4096, std::chrono::milliseconds(timer.remainingTime()));
        if (more.isEmpty())
            break;
        got += more;
    }
    return got;
}

termios PtyDevice::lineSettings() const
{
    termios settings{};
    ::tcgetattr(m_slave, &settings);
    return settings;
}

int ptyOutputBaud(int fd); // PtyDeviceSpeed.cpp

int PtyDevice::outputBaud() const
{
    return ptyOutputBaud(m_slave);
}

void PtyDevice::stopReading()
{
    ::tcflow(m_slave, TCOOFF);
}

void PtyDevice::resumeReading()
{
    ::tcflow(m_slave, TCOON);
}

void PtyDevice::answer(const QByteArray &bytes)
{
    [[maybe_unused]] const ssize_t written = ::write(m_master, bytes.constData(), bytes.size());
}

void PtyDevice::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    // Keeps the destructor from closing the descriptor again.
    m_master = -1;
}
