#pragma once

#include <windows.h>

#include <setupapi.h>

#include <string>

// A device of the Ports class as an adapter's driver leaves it in SetupAPI while the adapter is
// plugged in: a friendly name, and the port name in its hardware key. Registered in the
// prefix's registry while it lives, removed again after. Wine keeps no such device for the
// COM ports it maps to ptys, so this is how a suite gives a port an adapter.
class RegisteredPort
{
public:
    // `instanceId` is the device instance id, such as an FTDI adapter's
    // "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"; empty: one that SetupAPI makes,
    // "ROOT\PORTS\0000".
    RegisteredPort(const wchar_t *portName, const std::wstring &friendlyName,
                   const std::wstring &instanceId = {});
    ~RegisteredPort();
    RegisteredPort(const RegisteredPort &) = delete;
    RegisteredPort &operator=(const RegisteredPort &) = delete;

    bool registered() const { return m_registered; }
    DWORD error() const { return m_error; }

private:
    bool setProperty(DWORD property, const std::wstring &text);
    bool setPortName(const wchar_t *name);
    bool keep(bool ok);

    HDEVINFO m_devices;
    SP_DEVINFO_DATA m_device{};
    bool m_registered = false;
    DWORD m_error = 0;
};
