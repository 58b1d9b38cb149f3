#include "SystemPort.h"

#include "OutputQueue.h"

#include <windows.h>

namespace systemport {

namespace {

// The system's own words for a Win32 error code, such as "Access is denied.".
QString systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, length).trimmed()
                             : QStringLiteral("system error %1").arg(code);
    LocalFree(text);
    return message;
}

} // namespace

QString devicePath(const QString &portName)
{
    return portName;
}

AccessCheck checkAccess(const QString &)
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

bool heldByAnotherProgram(const QString &devicePath)
{
    // Qt says PermissionError both when another program holds the port and when a later step
    // of opening was refused. Only a second open tells them apart.
    const QString path = devicePath.startsWith(QLatin1String("\\\\.\\"))
                             ? devicePath
                             : QStringLiteral("\\\\.\\") + devicePath;
    const HANDLE probe =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

bool reopenAfterFailedWrite()
{
    // Qt Serial Port 6.4 can leave a port unable to write once clear(Output) has aborted a
    // pending write, and Wine ignores the abort, so the pending write still reaches the line
    // when the device reads again. Closing the handle ends the write on both.
    return true;
}

bool lineGone(PortHandle handle)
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
        return false;
    }
}

bool waitUntilSent(PortHandle handle, QDeadlineTimer deadline, QString *reason)
{
    // FlushFileBuffers would wait for the line too, but without a limit.
    return waitForEmptyQueue(
        [handle](QString *failure) -> qint64 {
            DWORD errors = 0;
            COMSTAT status{};
            if (ClearCommError(handle, &errors, &status))
                return status.cbOutQue;
            *failure = systemMessage(GetLastError());
            return -1;
        },
        deadline, reason);
}

} // namespace systemport
