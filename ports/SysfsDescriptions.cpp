#include "SysfsDescriptions.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A sysfs attribute's first line, cleaned; empty when there is none. Sysfs gives at most a
// page, so reading the line whole is safe.
std::string attribute(const fs::path &folder, const char *name)
{
    std::ifstream file(folder / name);
    std::string line;
    std::getline(file, line);
    return cleanSystemText(line);
}

// The name of what a sysfs link points at ("ftdi_sio" for a driver link); empty when the link
// is missing.
std::string linkTarget(const fs::path &link)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    return ec ? std::string() : target.filename().string();
}

// The hardware a tty belongs to, resolved; empty when the tty has none.
fs::path hardwareOf(const fs::path &classTty, const std::string &name)
{
    std::error_code ec;
    fs::path device = fs::canonical(classTty / name / "device", ec);
    return ec ? fs::path() : device;
}

// The USB device above `device`: the nearest ancestor with a vendor id. A USB serial tty hangs
// off an interface, or off a port of an interface, so a few levels are enough.
fs::path usbDeviceAbove(fs::path device)
{
    for (int level = 0; level < 4 && device.has_relative_path(); ++level) {
        std::error_code ec;
        if (fs::exists(device / "idVendor", ec))
            return device;
        device = device.parent_path();
    }
    return {};
}

// The driver that found the hardware, and its bus, "serial8250 (platform)". Newer kernels put
// a serial-base "port" and "ctrl" between a UART and its driver; those say nothing.
std::string driverOf(fs::path device)
{
    for (int level = 0; level < 4 && device.has_relative_path(); ++level) {
        const std::string bus = linkTarget(device / "subsystem");
        if (bus != "serial-base") {
            const std::string driver = linkTarget(device / "driver");
            if (driver.empty())
                return {};
            return bus.empty() ? driver : driver + " (" + bus + ")";
        }
        device = device.parent_path();
    }
    return {};
}

} // namespace

PortFacts sysfsPortFacts(const fs::path &classTty, const std::string &name)
{
    PortFacts facts;
    const fs::path device = hardwareOf(classTty, name);
    if (device.empty())
        return facts;
    const fs::path usb = usbDeviceAbove(device);
    if (usb.empty()) {
        facts.driver = driverOf(device);
        return facts;
    }
    facts.manufacturer = attribute(usb, "manufacturer");
    facts.product = attribute(usb, "product");
    facts.serialNumber = attribute(usb, "serial");
    const std::string vendor = attribute(usb, "idVendor");
    const std::string product = attribute(usb, "idProduct");
    if (!vendor.empty() && !product.empty())
        facts.usbId = vendor + ":" + product;
    return facts;
}

std::map<std::string, std::string> stableNamesByTty(const fs::path &byIdFolder)
{
    std::map<std::string, std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(byIdFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string tty = linkTarget(it->path());
        if (tty.empty())
            continue;
        const std::string stable = it->path().string();
        auto [entry, added] = names.emplace(tty, stable);
        if (!added && stable < entry->second)
            entry->second = stable;
    }
    return names;
}

std::vector<std::string> sysfsPortDescriptions(const fs::path &classTty,
                                               const fs::path &byIdFolder,
                                               const std::vector<std::string> &names)
{
    const std::map<std::string, std::string> stable = stableNamesByTty(byIdFolder);
    std::vector<std::string> descriptions;
    descriptions.reserve(names.size());
    for (const std::string &name : names) {
        PortFacts facts = sysfsPortFacts(classTty, name);
        if (const auto link = stable.find(name); link != stable.end())
            facts.stableName = cleanSystemText(link->second);
        descriptions.push_back(describePort(facts));
    }
    return descriptions;
}
