#include "SerialPortList.h"
#include "SysfsPorts.h"

std::vector<std::string> systemPortNames()
{
    return sysfsPortNames("/sys/class/tty");
}
