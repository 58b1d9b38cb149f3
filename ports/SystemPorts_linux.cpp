#include "PortDescription.h"
#include "SerialPortList.h"
#include "SysfsDescriptions.h"
#include "SysfsPorts.h"

namespace {
const char classTty[] = "/sys/class/tty";
}

std::vector<std::string> systemPortNames()
{
    return sysfsPortNames(classTty);
}

std::vector<std::string> systemPortDescriptions(const std::vector<std::string> &names)
{
    return sysfsPortDescriptions(classTty, "/dev/serial/by-id", names);
}
