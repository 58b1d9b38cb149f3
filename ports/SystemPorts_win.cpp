#include "SystemPorts.h"

#include "DeviceNamespace_win.h"
#include "RegistryPorts.h"
#include "SetupPorts_win.h"
#include "WideText_win.h"

PortNames systemPortNames()
{
    return registryPortNames();
}

AdapterIdentity systemAdapterIdentity(const std::string &devicePath)
{
    // The device instance id carries the serial number where the adapter has one (FTDI's
    // "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"), and otherwise where it is plugged in, as
    // Windows numbers it: the same for the same adapter in the same socket.
    const std::wstring wanted = upper(wide(withoutDeviceNamespace(devicePath)));
    AdapterIdentity identity;
    forEachPortDevice([&](const std::wstring &port, HDEVINFO devices, SP_DEVINFO_DATA &device) {
        wchar_t id[512] = {};
        if (identity.known() || upper(port) != wanted ||
            !SetupDiGetDeviceInstanceIdW(devices, &device, id, sizeof id / sizeof id[0] - 1,
                                         nullptr))
            return;
        identity.text = utf8(id, wcslen(id));
    });
    return identity;
}
