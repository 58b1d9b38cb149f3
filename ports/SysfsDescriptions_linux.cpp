/*
 * Turns what sysfs says of a tty into the facts and texts shown for a port. The tty's hardware
 * folder is found first; the search then climbs from it to a USB device, whose attributes are
 * read, and falls back to driver and bus when there is none. SysfsDescriber::describe() joins
 * those facts with the by-id names and keeps them between calls in m_known, where the inode of the
 * hardware folder decides whether an entry is reused or looked up again. describe() rewrites that
 * cache, so concurrent calls on one object need a lock.
 */
#include "SysfsDescriptions_linux.h"

#include "SysfsFiles_linux.h"
#include "SysfsPorts_linux.h"

#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The last part of where a link points ("ftdi_sio" for a driver link); empty when the link is
// missing.
std::string linkName(const std::string &link)
{
    const std::optional<std::string> target = linkTarget(link);
    // Without a "/" rfind() gives npos, and npos + 1 wraps to 0, so a bare target comes back
    // whole.
    return target ? target->substr(target->rfind('/') + 1) : std::string();
}

// The driver that found the hardware, and its bus, "serial8250 (platform)". Newer kernels put
// a serial-base "port" and "ctrl" between a UART and its driver; those say nothing.
std::string driverOf(std::string device)
{
    // Each serial-base folder moves the search one level up; the first folder on another bus ends
    // it, with or without a driver.
    for (int level = 0; level < 4 && !device.empty(); ++level) {
        const std::string bus = linkName(device + "/subsystem");
        if (bus != "serial-base") {
            const std::string driver = linkName(device + "/driver");
            if (driver.empty())
                return {};
            return bus.empty() ? driver : driver + " (" + bus + ")";
        }
        device = parentOf(device);
    }
    return {};
}

// 0 when the folder is gone.
unsigned long long inodeOf(const std::string &folder)
{
    struct stat status = {};
    return ::stat(folder.c_str(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

std::pair<std::string, std::string> usbDeviceAbove(std::string device)
{
    // For a usb-serial tty in ".../1-2/1-2:1.0/ttyUSB0", neither "ttyUSB0" nor "1-2:1.0" has an
    // idVendor; the third folder tried, "1-2", has it.
    for (int level = 0; level < 4 && !device.empty(); ++level) {
        std::string vendor = attribute(device, "idVendor");
        if (!vendor.empty())
            return {device, vendor};
        device = parentOf(device);
    }
    return {};
}

PortFacts sysfsPortFacts(const fs::path &classTty, const std::string &name)
{
    PortFacts facts;
    const std::string device = sysfsHardwareOf(classTty, name).string();
    if (device.empty())
        return facts;
    const auto [usb, vendor] = usbDeviceAbove(device);
    if (usb.empty()) {
        facts.driver = driverOf(device);
        return facts;
    }
    facts.manufacturer = attribute(usb, "manufacturer");
    facts.product = attribute(usb, "product");
    facts.serialNumber = attribute(usb, "serial");
    const std::string product = attribute(usb, "idProduct");
    if (!product.empty())
        facts.usbId = vendor + ":" + product;
    return facts;
}

std::map<std::string, std::string> stableNamesByTty(const fs::path &byIdFolder)
{
    std::map<std::string, std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(byIdFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string stable = it->path().string();
        const std::string tty = linkName(stable);
        if (tty.empty())
            continue;
        auto [entry, added] = names.emplace(tty, stable);
        // A directory is read in no fixed order, so the smaller path has to replace a larger one
        // already kept.
        if (!added && stable < entry->second)
            entry->second = stable;
    }
    return names;
}

SysfsDescriber::Known SysfsDescriber::lookUp(const std::string &name) const
{
    std::string hardware = sysfsHardwareOf(m_classTty, name).string();
    const unsigned long long inode = hardware.empty() ? 0 : inodeOf(hardware);
    return {std::move(hardware), inode, sysfsPortFacts(m_classTty, name)};
}

SysfsDescriber::SysfsDescriber(fs::path classTty, fs::path byIdFolder)
    : m_classTty(std::move(classTty))
    , m_byIdFolder(std::move(byIdFolder))
{}

std::vector<std::string> SysfsDescriber::describe(const std::vector<std::string> &names)
{
    const std::map<std::string, std::string> stable = stableNamesByTty(m_byIdFolder);
    std::map<std::string, Known> known;
    std::vector<std::string> descriptions;
    descriptions.reserve(names.size());
    for (const std::string &name : names) {
        // An inode of 0 means "no folder" both in the cache and from inodeOf(). Without the test
        // against 0, an entry cached with no folder would go on matching and never be looked up
        // again.
        const auto before = m_known.find(name);
        Known port = before != m_known.end() && before->second.inode != 0 &&
                             inodeOf(before->second.hardware) == before->second.inode
                         ? std::move(before->second)
                         : lookUp(name);
        // The stable name goes into a copy, so the cached facts never carry a link name from an
        // earlier call.
        PortFacts facts = port.facts;
        if (const auto link = stable.find(name); link != stable.end())
            facts.stableName = cleanSystemText(link->second);
        descriptions.push_back(describePort(facts));
        known.insert_or_assign(name, std::move(port));
    }
    // Ports that were not asked for this time are forgotten here, which keeps the cache from
    // growing.
    m_known = std::move(known);
    return descriptions;
}
