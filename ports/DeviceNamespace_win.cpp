/*
 * Removes the prefix only at the start of the name.
 */
#include "DeviceNamespace_win.h"

std::string withoutDeviceNamespace(std::string name)
{
    if (name.starts_with(deviceNamespace))
        name.erase(0, deviceNamespace.size());
    return name;
}
