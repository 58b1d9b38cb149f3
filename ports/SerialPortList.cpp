/*
 * Passes on either the names as comma text or their failure.
 */
#include "SerialPortList.h"

#include "CommaList.h"
#include "SystemPorts.h"

PortListText ListSerialPorts()
{
    PortNames ports = systemPortNames();
    if (!ports.ok())
        return {{}, ports.failure};
    return {toCommaText(ports.names), {}};
}
