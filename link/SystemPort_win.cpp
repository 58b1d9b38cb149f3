#include "SystemPort.h"

#include <windows.h>

namespace systemport {

QString devicePath(const QString &portName)
{
    return portName;
}

AccessCheck checkAccess(const QString &)
{
    // Opening a COM port is the only way Windows tells whether it can be used.
    return {};
}

bool waitUntilSent(qintptr handle, QDeadlineTimer, QString *reason)
{
    // Without flow control the UART drains at line speed, so this returns within the
    // message's wire time.
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(handle)))
        return true;
    *reason = qt_error_string(static_cast<int>(GetLastError()));
    return false;
}

} // namespace systemport
