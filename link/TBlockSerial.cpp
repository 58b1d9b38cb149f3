#include "TBlockSerial.h"

#include "Stall.h"
#include "SystemPort.h"

namespace {

// Anything a device sends is of no use: the program never reads it.
constexpr qint64 readBufferBytes = 64;

LinkError failure(LinkError::Code code)
{
    LinkError error;
    error.code = code;
    return error;
}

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

bool TBlockSerial::fail(LinkError error)
{
    error.port = m_name;
    error.device = m_device.isEmpty() ? QString() : systemport::shownName(m_device);
    m_error = std::move(error);
    return false;
}

bool TBlockSerial::fail(LinkError::Code code, const QString &reason)
{
    LinkError error = failure(code);
    error.reason = reason;
    return fail(std::move(error));
}

QString portLabel(const QString &portName, const QString &devicePath)
{
    const QString device = systemport::shownName(devicePath);
    return device == portName || device.isEmpty() ? portName
                                                  : QStringLiteral("%1 (%2)").arg(portName, device);
}

bool TBlockSerial::open(const QString &portName)
{
    if (m_port.isOpen())
        m_port.close();
    m_name = portName;
    m_device.clear();
    m_error = {};
    m_kept = false;
    m_unconfirmed = 0;
    if (portName.isEmpty())
        return fail(LinkError::Code::NoPortName);

    m_device = systemport::devicePath(portName);
    const systemport::AccessCheck check = systemport::checkAccess(m_device);
    switch (check.access) {
    case systemport::Access::Missing:
        return fail(LinkError::Code::NoSuchPort);
    case systemport::Access::NotSerial: {
        LinkError error = failure(LinkError::Code::NotSerial);
        error.what = check.reason;
        return fail(std::move(error));
    }
    case systemport::Access::Unreadable:
        return fail(LinkError::Code::OpenFailed, check.reason);
    case systemport::Access::Denied: {
        LinkError error = failure(LinkError::Code::Denied);
        error.group = check.ownerGroup;
        error.owner = check.owner;
        return fail(std::move(error));
    }
    case systemport::Access::Usable:
        break;
    }

    // Qt names its lock file after the device it is given, so every name of one device
    // takes the same lock.
    m_port.setPortName(m_device);
    if (!openDevice()) {
        const QSerialPort::SerialPortError error = m_port.error();
        if (error == QSerialPort::DeviceNotFoundError)
            return fail(LinkError::Code::NoSuchPort);
        switch (systemport::diagnoseFailedOpen(m_device, error)) {
        case systemport::FailedOpen::InUse:
            return fail(LinkError::Code::InUse);
        case systemport::FailedOpen::NotSerial:
            return fail(LinkError::Code::NotSerial);
        case systemport::FailedOpen::SystemReason:
            break;
        }
        return fail(LinkError::Code::OpenFailed, m_port.errorString());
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
        return fail(LinkError::Code::ConfigureShut);
    m_settings = settings;
    if (!applyLineSettings(m_port, settings)) {
        LinkError error = failure(LinkError::Code::LineRefused);
        error.reason = m_port.errorString();
        error.baudRate = settings.baudRate;
        return fail(std::move(error));
    }
    return true;
}

std::optional<QString> TBlockSerial::reopen()
{
    m_port.close();
    if (openDevice() && applyLineSettings(m_port, m_settings))
        return std::nullopt;
    const QString reason = m_port.errorString();
    m_port.close();
    return reason;
}

bool TBlockSerial::failWrite(const QString &reason)
{
    // Keep nothing of a failed message: neither Qt's buffer nor the system's output queue.
    m_port.clear(QSerialPort::Output);
    m_port.clearError();
    LinkError error = failure(LinkError::Code::WriteFailed);
    error.reason = reason;
    if (systemport::reopenAfterFailedWrite()) {
        if (const std::optional<QString> why = reopen()) {
            error.reopenFailed = true;
            error.reopenReason = *why;
        }
    }
    return fail(std::move(error));
}

bool TBlockSerial::failGone()
{
    // Qt would go on offering what it holds to a device that is gone; on Windows a reopen
    // would only fail.
    m_port.clear(QSerialPort::Output);
    m_port.clearError();
    return fail(LinkError::Code::Gone);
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
    if (!queueShown || systemport::reopenAfterFailedWrite())
        reopen();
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
    LinkError error = failure(LinkError::Code::Stalled);
    error.limit = limit;
    error.stall = stall;
    error.unconfirmed = m_unconfirmed;
    error.reopenFailed = !isOpen();
    return fail(std::move(error));
}

QueueWait TBlockSerial::drain(const QDeadlineTimer &deadline)
{
    const QueueWait late{QueueWait::Outcome::Deadline, {}};
    // One wait may hand over only part of the message.
    while (m_port.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return late;
        if (!m_port.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            if (m_port.error() != QSerialPort::NoError &&
                m_port.error() != QSerialPort::TimeoutError)
                return {QueueWait::Outcome::Failed, m_port.errorString()};
            if (deadline.hasExpired())
                return late;
        }
    }
    return systemport::waitUntilSent(m_port.handle(), deadline);
}

bool TBlockSerial::finishKept(const QDeadlineTimer &deadline)
{
    const QueueWait wait = drain(deadline);
    if (wait.sent()) {
        m_kept = false;
        return true;
    }
    if (wait.outcome == QueueWait::Outcome::Failed)
        return failWrite(wait.reason);
    return fail(LinkError::Code::EarlierPending);
}

bool TBlockSerial::writeBytes(QByteArrayView bytes)
{
    if (!m_port.isOpen())
        return fail(LinkError::Code::WriteShut);
    m_error = {};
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
        return lineGone() ? false : failWrite(m_port.errorString());
    const QueueWait wait = drain(deadline);
    if (!wait.sent() && lineGone())
        return false;
    if (wait.outcome == QueueWait::Outcome::Deadline)
        return failStalled(bytes.size(), limit);
    if (wait.outcome == QueueWait::Outcome::Failed)
        return failWrite(wait.reason);
    if (!systemport::showsOutputQueue(m_port.handle()))
        ++m_unconfirmed;
    return true;
}

bool TBlockSerial::writeByte(char byte)
{
    return writeBytes(QByteArrayView(&byte, 1));
}
