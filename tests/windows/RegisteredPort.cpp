/*
 * Creates a device in a new SetupAPI device set, describes and registers it, and removes it when
 * the object goes. The constructor runs the steps in order and stops at the first that fails; the
 * destructor works on the same set and device data.
 */
#include "RegisteredPort.h"

#include <initguid.h>

#include <devguid.h>

RegisteredPort::RegisteredPort(const wchar_t *portName, const std::wstring &friendlyName,
                               const std::wstring &instanceId)
    : m_devices(SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr))
{
    m_device.cbSize = sizeof m_device;
    const bool generated = instanceId.empty();
    // The port name comes last because the device's registry key can be created only once the
    // device is registered. The hardware id is a list of strings, so it carries a second
    // terminating null.
    m_registered =
        m_devices != INVALID_HANDLE_VALUE &&
        keep(SetupDiCreateDeviceInfoW(m_devices, generated ? L"PORTS" : instanceId.c_str(),
                                      &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                      generated ? DICD_GENERATE_ID : 0, &m_device)) &&
        setProperty(SPDRP_FRIENDLYNAME, friendlyName) &&
        setProperty(SPDRP_HARDWAREID, std::wstring(L"rs232-test") + L'\0') &&
        keep(SetupDiRegisterDeviceInfo(m_devices, &m_device, 0, nullptr, nullptr, nullptr)) &&
        setPortName(portName);
}

RegisteredPort::~RegisteredPort()
{
    if (m_devices == INVALID_HANDLE_VALUE)
        return;
    SetupDiRemoveDevice(m_devices, &m_device);
    SetupDiDestroyDeviceInfoList(m_devices);
}

bool RegisteredPort::setProperty(DWORD property, const std::wstring &text)
{
    // The size is in bytes and takes in the terminating null.
    return keep(SetupDiSetDeviceRegistryPropertyW(
        m_devices, &m_device, property, reinterpret_cast<const BYTE *>(text.c_str()),
        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
}

bool RegisteredPort::setPortName(const wchar_t *name)
{
    HKEY key = SetupDiCreateDevRegKeyW(m_devices, &m_device, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                       nullptr, nullptr);
    if (!keep(key != INVALID_HANDLE_VALUE))
        return false;
    const LONG result =
        RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE *>(name),
                       static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    // RegSetValueExW returns its error instead of setting the last error, so keep() can't be used
    // here.
    if (result != ERROR_SUCCESS)
        m_error = static_cast<DWORD>(result);
    return result == ERROR_SUCCESS;
}

bool RegisteredPort::keep(bool ok)
{
    // Read at once, before another call can overwrite it.
    if (!ok)
        m_error = GetLastError();
    return ok;
}
