/*
 * Binds the sysfs readers to this machine's real folders. Names and descriptions work from port
 * names, while an adapter's identity starts from a device path, which is first traced to its tty.
 */
#include "SystemPorts.h"

#include "SysfsDescriptions_linux.h"
#include "SysfsFiles_linux.h"
#include "SysfsIdentity_linux.h"
#include "SysfsPorts_linux.h"

#include <mutex>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
const char classTty[] = "/sys/class/tty";
}

PortNames systemPortNames()
{
    return sysfsPortNames(classTty);
}

std::vector<std::string> systemPortDescriptions(const std::vector<std::string> &names)
{
    // One describer lasts for the whole run, so that its cache serves later calls; describe()
    // changes that cache, hence the lock around it.
    static std::mutex guard;
    static SysfsDescriber describer(classTty, "/dev/serial/by-id");
    const std::lock_guard lock(guard);
    return describer.describe(names);
}

AdapterIdentity systemAdapterIdentity(const std::string &devicePath)
{
    // The device number names the tty whatever the path to it is called.
    struct stat status = {};
    if (::stat(devicePath.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return {};
    const std::optional<std::string> tty =
        followLink("/sys/dev/char/" + std::to_string(::major(status.st_rdev)) + ":" +
                   std::to_string(::minor(status.st_rdev)));
    if (!tty)
        return {};
    return sysfsAdapterIdentity("/sys/class/tty", tty->substr(tty->rfind('/') + 1));
}
