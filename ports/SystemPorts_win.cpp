#include "SystemPorts.h"

#include "RegistryPorts.h"

PortNames systemPortNames()
{
    return registryPortNames();
}
