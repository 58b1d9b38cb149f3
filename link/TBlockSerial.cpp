#include "TBlockSerial.h"

#include "Stall.h"
#include "SystemPort.h"
#include "SystemText.h"

namespace {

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
    const QString device = systemport::shownName(devicePath);
    return device == portName || device.isEmpty() ? portName
                                                  : QStringLiteral("%1 (%2)").arg(portName, device);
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
    m_kept = false;
    m_unconfirmed = 0;
    if (portName.isEmpty())
        return fail(QStringLiteral("No port name is given. Type or pick the port to open."));

    m_device = systemport::devicePath(portName);
    const systemport::AccessCheck check = systemport::checkAccess(m_device);
    switch (check.access) {
    case systemport::Access::Missing:
        return failOpen(QStringLiteral("there is no such port."));
    case systemport::Access::NotSerial:
        return failOpen(check.reason.isEmpty()
                            ? QStringLiteral("it is not a serial port.")
                            : QStringLiteral("it is not a serial port, but %1.").arg(check.reason));
    case systemport::Access::Unreadable:
        return failOpen(sentence(check.reason));
    case systemport::Access::Denied:
        return failOpen(
            check.ownerGroup.isEmpty()
                ? QStringLiteral("permission denied: only its owner, %1, may write to it.")
                      .arg(check.owner)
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
        switch (systemport::diagnoseFailedOpen(m_device, error)) {
        case systemport::FailedOpen::InUse:
            return failOpen(QStringLiteral("it is in use by another program."));
        case systemport::FailedOpen::NotSerial:
            return failOpen(QStringLiteral("it is not a serial port."));
        case systemport::FailedOpen::SystemReason:
            break;
        }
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

bool TBlockSerial::reopen(QString *reason)
{
    m_port.close();
    if (openDevice() && applyLineSettings(m_port, m_settings))
        return true;
    *reason = sentence(m_port.errorString());
    m_port.close();
    return false;
}

bool TBlockSerial::failWrite(const QString &reason)
{
    // Keep nothing of a failed message: neither Qt's buffer nor the system's output queue.
    m_port.clear(QSerialPort::Output);
    m_port.clearError();
    const QString failure = QStringLiteral("Cannot write to port %1: %2").arg(portLabel(), reason);
    QString why;
    if (systemport::reopenAfterFailedWrite() && !reopen(&why))
        return fail(failure + QStringLiteral(" It cannot be opened again: ") + why);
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

void TBlockSerial::withdraw()
{
    const bool queueShown = systemport::showsOutputQueue(m_port.handle());
    if (queueShown) {
        m_port.clear(QSerialPort::Output);
        m_port.clearError();
    }
    // Closing drops Qt's copy and leaves alone what a pty took of earlier messages.
    QString why;
    if (!queueShown || systemport::reopenAfterFailedWrite())
        reopen(&why);
}

bool TBlockSerial::failStalled(qint64 size, std::chrono::milliseconds limit)
{
    const systemport::QueueView view =
        systemport::outputProgress(m_port.handle(), size, m_port.bytesToWrite());
    const Stall stall = afterStall({size, view.handedToSystem, view.queuedBySystem});
    if (stall == Stall::Kept)
        m_kept = true;
    else
        withdraw();
    QString what = QStringLiteral("the device took no data for %1 ms. ").arg(limit.count()) +
                   stallReport(stall, m_unconfirmed);
    if (!isOpen())
        what += QStringLiteral(" The port cannot be opened again.");
    return fail(QStringLiteral("Cannot write to port %1: %2").arg(portLabel(), what));
}

bool TBlockSerial::drain(const QDeadlineTimer &deadline, QString *reason)
{
    reason->clear();
    // One wait may hand over only part of the message.
    while (m_port.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return false;
        if (!m_port.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            if (m_port.error() != QSerialPort::NoError &&
                m_port.error() != QSerialPort::TimeoutError) {
                *reason = sentence(m_port.errorString());
                return false;
            }
            if (deadline.hasExpired())
                return false;
        }
    }
    if (!systemport::waitUntilSent(m_port.handle(), deadline, reason)) {
        if (!reason->isEmpty())
            *reason = sentence(*reason);
        return false;
    }
    return true;
}

bool TBlockSerial::finishKept(const QDeadlineTimer &deadline)
{
    QString reason;
    if (drain(deadline, &reason)) {
        m_kept = false;
        return true;
    }
    if (!reason.isEmpty())
        return failWrite(reason);
    return fail(QStringLiteral("Cannot write to port %1: the device has not yet taken the rest of "
                               "an earlier message. This message was not sent.")
                    .arg(portLabel()));
}

bool TBlockSerial::writeBytes(QByteArrayView bytes)
{
    if (!m_port.isOpen())
        return fail(QStringLiteral("Cannot write to port %1: it is not open.").arg(portLabel()));
    m_lastError.clear();
    const auto limit = writeDeadline(bytes.size());
    const QDeadlineTimer deadline(limit);
    // A device that went away fails with the system's general "Input/output error", or leaves
    // a stall behind; the operator is told what happened instead.
    if (lineGone())
        return false;
    if (m_kept && !finishKept(deadline)) {
        lineGone();
        return false;
    }

    m_port.clearError();
    if (m_port.write(bytes.data(), bytes.size()) != bytes.size())
        return lineGone() ? false : failWrite(sentence(m_port.errorString()));
    QString reason;
    if (!drain(deadline, &reason)) {
        if (lineGone())
            return false;
        return reason.isEmpty() ? failStalled(bytes.size(), limit) : failWrite(reason);
    }
    if (!systemport::showsOutputQueue(m_port.handle()))
        ++m_unconfirmed;
    return true;
}

bool TBlockSerial::writeByte(char byte)
{
    return writeBytes(QByteArrayView(&byte, 1));
}
