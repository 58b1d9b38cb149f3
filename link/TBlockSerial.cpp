#include "TBlockSerial.h"

#include "SystemPort.h"

#include <QDeadlineTimer>

TBlockSerial::TBlockSerial() = default;

TBlockSerial::~TBlockSerial()
{
    if (m_port.isOpen())
        m_port.close();
}

bool TBlockSerial::isOpen() const
{
    return m_port.isOpen();
}

bool TBlockSerial::fail(const QString &what)
{
    m_lastError = what;
    return false;
}

QString TBlockSerial::portLabel() const
{
    const QString path = systemport::devicePath(m_name);
    return path == m_name ? m_name : QStringLiteral("%1 (%2)").arg(m_name, path);
}

bool TBlockSerial::failOpen(const QString &reason)
{
    return fail(QStringLiteral("Cannot open port %1: %2").arg(portLabel(), reason));
}

bool TBlockSerial::open(const QString &portName)
{
    if (m_port.isOpen())
        m_port.close();
    m_name = portName;
    m_lastError.clear();
    if (portName.isEmpty())
        return fail(QStringLiteral("No port name is given. Type or pick the port to open."));

    const QString path = systemport::devicePath(portName);
    const systemport::AccessCheck check = systemport::checkAccess(path);
    switch (check.access) {
    case systemport::Access::Missing:
        return failOpen(QStringLiteral("there is no such port."));
    case systemport::Access::NotSerial:
        return failOpen(QStringLiteral("it is not a serial device."));
    case systemport::Access::Denied:
        return failOpen(
            check.ownerGroup.isEmpty()
                ? QStringLiteral("permission denied. Add your user to the group that owns the "
                                 "device, such as dialout, then log in again.")
                : QStringLiteral("permission denied. Add your user to the group \"%1\", which "
                                 "owns the device, then log in again.")
                      .arg(check.ownerGroup));
    case systemport::Access::Usable:
        break;
    }

    m_port.setPortName(path);
    // Write-only: the device never answers, and a port opened for reading would gather
    // whatever a chatty device sends, and keeps signalling once the far end hangs up.
    if (!m_port.open(QIODevice::WriteOnly)) {
        switch (m_port.error()) {
        case QSerialPort::DeviceNotFoundError:
            return failOpen(QStringLiteral("there is no such port."));
        case QSerialPort::PermissionError:
            // Access was checked above, so what remains is the lock file or TIOCEXCL of
            // another program (on Windows: a port another program holds).
            return failOpen(QStringLiteral("it is in use by another program."));
        default:
            return failOpen(m_port.errorString() + QLatin1Char('.'));
        }
    }
    // Devices expect DTR and RTS up while a program holds the port, and Qt on Windows would
    // leave RTS down. Devices without modem lines (a pty) refuse both; that is no failure.
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(true);
    m_port.clearError();
    return true;
}

bool TBlockSerial::configure(const LineSettings &settings)
{
    if (!m_port.isOpen())
        return fail(
            QStringLiteral("Cannot set the line of port %1: it is not open.").arg(portLabel()));
    if (!applyLineSettings(m_port, settings))
        return fail(QStringLiteral("Cannot set the line of port %1 to %2 baud: %3.")
                        .arg(portLabel())
                        .arg(settings.baudRate)
                        .arg(m_port.errorString()));
    return true;
}

bool TBlockSerial::failWrite(const QString &reason)
{
    // Keep nothing of a failed message: neither Qt's buffer nor the system's output queue.
    m_port.clear(QSerialPort::Output);
    m_port.clearError();
    return fail(QStringLiteral("Cannot write to port %1: %2").arg(portLabel(), reason));
}

bool TBlockSerial::writeBytes(QByteArrayView bytes)
{
    if (!m_port.isOpen())
        return fail(QStringLiteral("Cannot write to port %1: it is not open.").arg(portLabel()));
    m_lastError.clear();
    const auto limit = writeDeadline(bytes.size());
    const QDeadlineTimer deadline(limit);
    const auto timedOut = [&] {
        return failWrite(QStringLiteral("the device took no data for %1 ms.").arg(limit.count()));
    };
    const auto systemFailure = [&] {
        return failWrite(m_port.errorString() + QLatin1Char('.'));
    };

    m_port.clearError();
    if (m_port.write(bytes.data(), bytes.size()) != bytes.size())
        return systemFailure();
    // One wait may hand over only part of the message.
    while (m_port.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return timedOut();
        if (!m_port.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            if (m_port.error() != QSerialPort::NoError &&
                m_port.error() != QSerialPort::TimeoutError)
                return systemFailure();
            if (deadline.hasExpired())
                return timedOut();
        }
    }
    QString reason;
    if (!systemport::waitUntilSent(m_port.handle(), deadline, &reason))
        return reason.isEmpty() ? timedOut() : failWrite(reason + QLatin1Char('.'));
    return true;
}

bool TBlockSerial::writeByte(char byte)
{
    return writeBytes(QByteArrayView(&byte, 1));
}
