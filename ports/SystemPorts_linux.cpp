#include "SystemPorts.h"

#include "SysfsDescriptions.h"
#include "SysfsPorts.h"

#include <mutex>

namespace {
const char classTty[] = "/sys/class/tty";
}

PortNames systemPortNames()
{
    return sysfsPortNames(classTty);
}

std::vector<std::string> systemPortDescriptions(const std::vector<std::string> &names)
{
    static std::mutex guard;
    static SysfsDescriber describer(classTty, "/dev/serial/by-id");
    const std::lock_guard lock(guard);
    return describer.describe(names);
}
