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

bool waitUntilSent(qintptr handle, QDeadlineTimer)
{
    // Without flow control the UART drains at line speed, so this returns within the
    // message's wire time.
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

} // namespace systemport
