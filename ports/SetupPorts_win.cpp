/*
 * Walks the present devices of the Ports class and hands each one with a port name to the
 * callback. The device list is destroyed after the walk, so a callback must not keep the handle.
 * Including initguid.h before devguid.h makes this source define the GUID itself.
 */
#include "SetupPorts_win.h"

#include <initguid.h>

#include <devguid.h>

namespace {

// The device's "PortName" ("COM5"), from its hardware key; empty when it has none.
std::wstring portNameOf(HDEVINFO devices, SP_DEVINFO_DATA &device)
{
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[256] = {};
    DWORD type = 0;
    DWORD size = sizeof name - sizeof name[0]; // room for a final NUL the data may lack
    const LONG result =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(name), &size);
    RegCloseKey(key);
    // The zeroed last element ends the string even if the stored data has no NUL.
    return result == ERROR_SUCCESS && type == REG_SZ ? std::wstring(name) : std::wstring();
}

} // namespace

void forEachPortDevice(const std::function<void(const std::wstring &port, HDEVINFO devices,
                                                SP_DEVINFO_DATA &device)> &visit)
{
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device{};
    // SetupAPI rejects the structure unless its size is set beforehand.
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const std::wstring port = portNameOf(devices, device);
        if (!port.empty())
            visit(port, devices, device);
    }
    SetupDiDestroyDeviceInfoList(devices);
}
