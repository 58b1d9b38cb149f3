#include "SystemPort.h"

#include "DeviceNamespace_win.h"
#include "OutputQueue.h"
#include "WideText_win.h"

#include <QRegularExpression>

#include <windows.h>

namespace systemport {

namespace {

const QString devicePrefix =
    QString::fromLatin1(deviceNamespace.data(), qsizetype(deviceNamespace.size()));

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

} // namespace

QString devicePath(const QString &portName)
{
    static const QRegularExpression comPort(QStringLiteral("^com([0-9]+):?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString name = portName.trimmed();
    if (const QRegularExpressionMatch com = comPort.match(name); com.hasMatch())
        return devicePrefix + QStringLiteral("COM") + com.captured(1);
    return name;
}

bool leftByStoppedMonitor(const QString &)
{
    return false;
}

QString shownName(const QString &devicePath)
{
    return QString::fromStdString(withoutDeviceNamespace(devicePath.toStdString()));
}

AccessCheck checkAccess(const QString &devicePath)
{
    // A name in the device namespace is a device; any other that the file system knows as a
    // file or folder is none, and opening it for writing is not for us to do.
    if (devicePath.startsWith(devicePrefix) || devicePath.isEmpty())
        return {};
    if (GetFileAttributesW(wide(devicePath)) != INVALID_FILE_ATTRIBUTES)
        return {Access::NotSerial, {}, {}, {}};
    return {};
}

PortLock checkLocks(const QString &)
{
    return {};
}

QIODevice::OpenMode openMode()
{
    // Write-only would do on Windows, but Wine's serial driver, where the tests run, refuses
    // GetCommState on a port opened without read access. So the port is opened for reading
    // too, and the link keeps Qt's read buffer small and empties it, so that a chatty device
    // costs no memory.
    return QIODevice::ReadWrite;
}

FailedOpen diagnoseFailedOpen(const QString &devicePath, QSerialPort::SerialPortError)
{
    // Qt opens with CreateFile and then asks GetCommState, and says the same for a failure of
    // either. A second open tells: refused as a port is refused while another program holds
    // it, or opened, and then GetCommState tells a serial port from NUL or a printer.
    const HANDLE probe = CreateFileW(wide(devicePath), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        // A file path refused is a folder the user may not enter, not a port held elsewhere.
        return refused && devicePath.startsWith(devicePrefix) ? FailedOpen::InUse
                                                              : FailedOpen::SystemReason;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const bool serial = GetFileType(probe) == FILE_TYPE_CHAR && GetCommState(probe, &dcb);
    CloseHandle(probe);
    return serial ? FailedOpen::SystemReason : FailedOpen::NotSerial;
}

QueueView outputProgress(PortHandle handle, qint64, qint64)
{
    // Qt counts a pending WriteFile as its own until it completes, so what the system took is
    // not known; cbOutQue counts what the driver still holds of it. A driver that counts
    // nothing while a write is pending (Wine over a pty) shows no queue.
    QueueView view;
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(handle, &errors, &status) && status.cbOutQue > 0)
        view.queuedBySystem = status.cbOutQue;
    return view;
}

bool handsOverItself()
{
    return false;
}

HandOver handOver(PortHandle, QByteArrayView, QDeadlineTimer)
{
    return {0, {QueueWait::Outcome::Failed, QStringLiteral("Qt writes on Windows")}};
}

bool showsOutputQueue(PortHandle)
{
    return true;
}

bool leftForTheLine(PortHandle, const QueueWait &wait)
{
    // Serial drivers count a message in cbOutQue until it is on the line, one this short for
    // longer than the first look takes.
    return wait.queueShown;
}

bool reopenAfterFailedWrite()
{
    // Qt Serial Port 6.4 can leave a port unable to write once clear(Output) has aborted a
    // pending write, and Wine ignores the abort, so the pending write still reaches the line
    // when the device reads again. Closing the handle ends the write on both.
    return true;
}

bool lineGone(PortHandle handle, const QString &devicePath)
{
    // A removed adapter's driver fails every request on the handle it had, with one of
    // these, depending on the driver.
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(handle, &errors, &status))
        return false;
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_GEN_FAILURE:
        return true;
    default:
        break;
    }
    // Other drivers (Wine's, over a pty that hung up) fail with other codes. The system takes
    // the port's name away with its device, so a name that opens nothing any more tells.
    const HANDLE probe = CreateFileW(wide(devicePath), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

QueueWait waitUntilSent(PortHandle handle, QDeadlineTimer deadline)
{
    // FlushFileBuffers would wait for the line too, but without a limit.
    return waitForEmptyQueue(
        [handle]() -> QueueReading {
            DWORD errors = 0;
            COMSTAT status{};
            if (ClearCommError(handle, &errors, &status))
                return {static_cast<qint64>(status.cbOutQue), {}};
            return {-1, QString::fromStdString(systemMessage(GetLastError()))};
        },
        deadline);
}

} // namespace systemport
