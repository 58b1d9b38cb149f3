#include "PortDescription.h"
#include "SystemPorts.h"
#include "WideText_win.h"

#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <cwctype>
#include <map>

namespace {

std::wstring upper(std::wstring text)
{
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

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
    return result == ERROR_SUCCESS && type == REG_SZ ? std::wstring(name) : std::wstring();
}

std::string friendlyNameOf(HDEVINFO devices, SP_DEVINFO_DATA &device)
{
    wchar_t name[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type,
                                           reinterpret_cast<BYTE *>(name),
                                           sizeof name - sizeof name[0], nullptr) ||
        type != REG_SZ)
        return {};
    return utf8(name, wcslen(name));
}

// The friendly name of every present device of the Ports class, by its port name in capitals.
std::map<std::wstring, std::string> friendlyNamesByPort()
{
    std::map<std::wstring, std::string> names;
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const std::wstring port = portNameOf(devices, device);
        if (!port.empty())
            names.emplace(upper(port), friendlyNameOf(devices, device));
    }
    SetupDiDestroyDeviceInfoList(devices);
    return names;
}

std::wstring wide(const std::string &text)
{
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

} // namespace

std::vector<std::string> systemPortDescriptions(const std::vector<std::string> &names)
{
    const std::map<std::wstring, std::string> friendly = friendlyNamesByPort();
    std::vector<std::string> descriptions;
    descriptions.reserve(names.size());
    for (const std::string &name : names) {
        PortFacts facts;
        if (const auto entry = friendly.find(upper(wide(name))); entry != friendly.end())
            facts.friendlyName = cleanSystemText(entry->second);
        descriptions.push_back(describePort(facts));
    }
    return descriptions;
}
