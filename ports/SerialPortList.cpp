#include "SerialPortList.h"

#include "CommaList.h"

std::string ListSerialPorts()
{
    return toCommaText(systemPortNames());
}
