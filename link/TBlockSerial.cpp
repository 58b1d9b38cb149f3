/*
 * Opens, configures and closes the serial port that the write path sends through. open() resolves
 * the name, checks the device and its locks, and only then lets Qt open it; configure() needs that
 * open port and remembers its settings, which reopen() applies again. Failures inside open() and
 * configure() end in fail(), which stores the error for error() and returns false, so callers can
 * return its result directly.
 */
#include "TBlockSerial.h"

#include "SystemPort.h"

namespace {

// Anything a device sends is of no use: the program never reads it.
constexpr qint64 readBufferBytes = 64;

} // namespace

TBlockSerial::TBlockSerial()
{
    m_port.setReadBufferSize(readBufferBytes);
    // Discards input as it arrives, so the small buffer does not stay full where openMode()
    // includes reading. The connection ends with m_port, a member, so the captured `this` cannot
    // outlive it.
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port,
                     [this] { m_port.skip(m_port.bytesAvailable()); });
}

TBlockSerial::~TBlockSerial()
{
    close();
}

// Forgets a kept message but leaves the name, device and last error readable.
void TBlockSerial::close()
{
    m_kept = false;
    m_rest.clear();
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
    // The device is still empty when open() fails for want of a name.
    error.device = m_device.isEmpty() ? QString() : systemport::shownName(m_device);
    m_error = std::move(error);
    return false;
}

bool TBlockSerial::fail(LinkError::Code code, const QString &reason)
{
    LinkError error = LinkError::of(code);
    error.reason = reason;
    return fail(std::move(error));
}

bool TBlockSerial::open(const QString &portName)
{
    // The old port is given up first, even if the new name then proves unusable.
    if (m_port.isOpen())
        m_port.close();
    m_name = portName;
    m_device.clear();
    m_error = {};
    m_kept = false;
    m_rest.clear();
    m_unconfirmed = 0;
    if (portName.isEmpty())
        return fail(LinkError::Code::NoPortName);

    m_device = systemport::devicePath(portName);
    if (systemport::leftByStoppedMonitor(portName))
        return fail(LinkError::Code::StaleLink);
    const systemport::AccessCheck check = systemport::checkAccess(m_device);
    switch (check.access) {
    case systemport::Access::Missing:
        return fail(LinkError::Code::NoSuchPort);
    case systemport::Access::NotSerial: {
        LinkError error = LinkError::of(LinkError::Code::NotSerial);
        error.what = check.reason;
        return fail(std::move(error));
    }
    case systemport::Access::Unreadable:
        return fail(LinkError::Code::OpenFailed, check.reason);
    case systemport::Access::Denied: {
        LinkError error = LinkError::of(LinkError::Code::Denied);
        error.group = check.ownerGroup;
        error.owner = check.owner;
        return fail(std::move(error));
    }
    case systemport::Access::Usable:
        break;
    }
    // takeLock() has already stored the error.
    if (!takeLock())
        return false;

    // Qt names its lock file after the device it is given, so every name of one device
    // takes the same lock.
    m_port.setPortName(m_device);
    if (!openDevice()) {
        const QSerialPort::SerialPortError error = m_port.error();
        // The device can vanish after checkAccess() found it, so this ends in the same code as
        // Missing.
        if (error == QSerialPort::DeviceNotFoundError)
            return fail(LinkError::Code::NoSuchPort);
        switch (systemport::diagnoseFailedOpen(m_device, error)) {
        // Reached although takeLock() passed: a lock may appear in between, or the holder may use
        // an exclusive flag instead.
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

bool TBlockSerial::takeLock()
{
    const PortLock lock = systemport::checkLocks(m_device);
    switch (lock.state) {
    case PortLock::State::Free:
        return true;
    case PortLock::State::Held:
        return fail(LinkError::Code::InUse);
    case PortLock::State::Unreadable:
    case PortLock::State::StaleKept: {
        LinkError error = LinkError::of(lock.state == PortLock::State::Unreadable
                                            ? LinkError::Code::LockUnreadable
                                            : LinkError::Code::LockStale);
        error.lockFile = lock.file;
        error.lockHolder = lock.pid;
        error.reason = lock.reason;
        return fail(std::move(error));
    }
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
    // Drops the error a refused signal leaves, which would otherwise linger as if the open had
    // failed.
    m_port.clearError();
    return true;
}

bool TBlockSerial::configure(const LineSettings &settings)
{
    if (!m_port.isOpen())
        return fail(LinkError::Code::ConfigureShut);
    // Stored before they are applied, so a later reopen() uses these settings even if the port
    // refused them here.
    m_settings = settings;
    if (!applyLineSettings(m_port, settings)) {
        LinkError error = LinkError::of(LinkError::Code::LineRefused);
        error.reason = m_port.errorString();
        error.baudRate = settings.baudRate;
        return fail(std::move(error));
    }
    return true;
}

// Closes m_port directly, leaving the write path's bookkeeping alone. On failure the port stays
// shut, which failStalled() detects through isOpen().
std::optional<QString> TBlockSerial::reopen()
{
    m_port.close();
    if (openDevice() && applyLineSettings(m_port, m_settings))
        return std::nullopt;
    // Read before closing, because close() resets the error string.
    const QString reason = m_port.errorString();
    m_port.close();
    return reason;
}
