#include "RegistryPorts.h"
#include "SerialPortList.h"

std::vector<std::string> systemPortNames()
{
    return registryPortNames();
}
