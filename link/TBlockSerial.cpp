#include "TBlockSerial.h"

#include "SystemPort.h"

#include <QDeadlineTimer>

namespace {

// The system's reason as the end of a sentence. Windows' texts end in a full stop already;
// POSIX ones do not.
QString sentence(const QString &reason)
{
    return reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.');
}

// Anything a device sends is of no use: the program never reads it.
constexpr qint64 readBufferBytes = 64;

} // namespace

TBlockSerial::TBlockSerial()
{
    m_port.setReadBufferSize(readBufferBytes);
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port,
                     [this] { m_port.skip(m_port.bytesAvailable()); });
}

TBlockSerial::~TBlockSerial()
{
    close();
}

void TBlockSerial::close()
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

QString portLabel(const QString &portName, const QString &devicePath)
{
    return devicePath == portName || devicePath.isEmpty()
               ? portName
               : QStringLiteral("%1 (%2)").arg(portName, devicePath);
}

QString TBlockSerial::portLabel() const
{
    return ::portLabel(m_name, m_device);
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
    m_device.clear();
    m_lastError.clear();
    if (portName.isEmpty())
        return fail(QStringLiteral("No port name is given. Type or pick the port to open."));

    m_device = systemport::devicePath(portName);
    const systemport::AccessCheck check = systemport::checkAccess(m_device);
    switch (check.access) {
    case systemport::Access::Missing:
        return failOpen(QStringLiteral("there is no such port."));
    case systemport::Access::NotSerial:
        return failOpen(QStringLiteral("it is not a serial port."));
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

    // Qt names its lock file after the device it is given, so every name of one device
    // takes the same lock.
    m_port.setPortName(m_device);
    if (!openDevice()) {
        const QSerialPort::SerialPortError error = m_port.error();
        if (error == QSerialPort::DeviceNotFoundError)
            return failOpen(QStringLiteral("there is no such port."));
        if (error == QSerialPort::PermissionError && systemport::heldByAnotherProgram(m_device))
            return failOpen(QStringLiteral("it is in use by another program."));
        return failOpen(sentence(m_port.errorString()));
    }
    return true;
}

bool TBlockSerial::openDevice()
{
    if (!m_port.open(systemport::openMode()))
        return false;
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
    m_settings = settings;
    if (!applyLineSettings(m_port, settings))
        return fail(QStringLiteral("Cannot set the line of port %1 to %2 baud: %3")
                        .arg(portLabel())
                        .arg(settings.baudRate)
                        .arg(sentence(m_port.errorString())));
    return true;
}

bool TBlockSerial::failWrite(const QString &reason)
{
    // Keep nothing of a failed message: neither Qt's buffer nor the system's output queue.
    m_port.clear(QSerialPort::Output);
    m_port.clearError();
    const QString failure = QStringLiteral("Cannot write to port %1: %2").arg(portLabel(), reason);
    if (!systemport::reopenAfterFailedWrite())
        return fail(failure);
    m_port.close();
    if (!openDevice() || !applyLineSettings(m_port, m_settings)) {
        const QString why = sentence(m_port.errorString());
        m_port.close();
        return fail(failure + QStringLiteral(" It cannot be opened again: ") + why);
    }
    return fail(failure);
}

bool TBlockSerial::failGone()
{
    // Qt would go on offering what it holds to a device that is gone; on Windows a reopen
    // would only fail.
    m_port.clear(QSerialPort::Output);
    m_port.clearError();
    return fail(QStringLiteral("Cannot write to port %1: the device is gone (unplugged or "
                               "switched off).")
                    .arg(portLabel()));
}

bool TBlockSerial::lineGone()
{
    if (!m_port.isOpen() || !systemport::lineGone(m_port.handle()))
        return false;
    failGone();
    return true;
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
    // A device that went away fails with the system's general "Input/output error"; the
    // operator is told what happened instead.
    const auto systemFailure = [&](const QString &reason) {
        return lineGone() ? false : failWrite(sentence(reason));
    };

    m_port.clearError();
    if (m_port.write(bytes.data(), bytes.size()) != bytes.size())
        return systemFailure(m_port.errorString());
    // One wait may hand over only part of the message.
    while (m_port.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return timedOut();
        if (!m_port.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            if (m_port.error() != QSerialPort::NoError &&
                m_port.error() != QSerialPort::TimeoutError)
                return systemFailure(m_port.errorString());
            if (deadline.hasExpired())
                return timedOut();
        }
    }
    QString reason;
    if (!systemport::waitUntilSent(m_port.handle(), deadline, &reason))
        return reason.isEmpty() ? timedOut() : systemFailure(reason);
    return true;
}

bool TBlockSerial::writeByte(char byte)
{
    return writeBytes(QByteArrayView(&byte, 1));
}
