/*
 * Finds the serial ports in a sysfs folder and the hardware folder behind each. sysfsPortNames()
 * gives either a sorted list or a failure, never a partial list: ports are filtered while the
 * folder is read, and sorted only once all of it has been.
 */
#include "SysfsPorts_linux.h"

#include "DeviceOrder_linux.h"
#include "SysfsFiles_linux.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct Port
{
    std::string devicePath;
    std::string name;
};

bool isPhantomUart(const fs::path &tty)
{
    return firstLine((tty / "type").string()) == "0";
}

} // namespace

fs::path sysfsHardwareOf(const fs::path &classTty, const std::string &name)
{
    const std::string entry = (classTty / name).string();
    // The class entry may itself be a link, and "device" is relative to where that leads, so the
    // entry is followed first; one that is no link is used as it stands.
    return followLink(followLink(entry).value_or(entry) + "/device").value_or(std::string());
}

PortNames sysfsPortNames(const fs::path &root)
{
    std::vector<Port> ports;
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec == std::errc::no_such_file_or_directory)
        return {};
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const fs::path hardware = sysfsHardwareOf(root, name);
        if (hardware.empty() || isPhantomUart(it->path()))
            continue;
        ports.push_back({hardware.string(), name});
    }
    // ec is set by a failed open or a failed step, and both end the loop above.
    if (ec)
        return {{},
                PortListFailure{PortListFailure::Code::Unreadable, root.string(), ec.message()}};
    std::sort(ports.begin(), ports.end(), [](const Port &a, const Port &b) {
        if (a.devicePath != b.devicePath)
            return deviceOrderLess(a.devicePath, b.devicePath);
        return deviceOrderLess(a.name, b.name);
    });
    std::vector<std::string> names;
    names.reserve(ports.size());
    for (Port &port : ports)
        names.push_back(std::move(port.name));
    return {names, {}};
}
