/*
 * Describes ports by the friendly names that Windows keeps for its devices. One pass over the
 * present devices builds a map, and each requested name is then looked up in it. The result has
 * one description per name, in the same order, empty where no friendly name was found.
 */
#include "PortDescription.h"
#include "SetupPorts_win.h"
#include "SystemPorts.h"
#include "WideText_win.h"

#include <map>

namespace {

std::string friendlyNameOf(HDEVINFO devices, SP_DEVINFO_DATA &device)
{
    wchar_t name[512] = {};
    DWORD type = 0;
    // The size passed leaves out the last element, which stays zero, so wcslen() finds an end even
    // in unterminated data.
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
    forEachPortDevice(
        [&names](const std::wstring &port, HDEVINFO devices, SP_DEVINFO_DATA &device) {
            // If two devices claim one port name, emplace() keeps the first.
            names.emplace(upper(port), friendlyNameOf(devices, device));
        });
    return names;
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
