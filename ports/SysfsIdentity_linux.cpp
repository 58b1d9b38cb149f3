#include "SysfsIdentity_linux.h"

#include "SysfsDescriptions_linux.h"
#include "SysfsFiles_linux.h"
#include "SysfsPorts_linux.h"

AdapterIdentity sysfsAdapterIdentity(const std::filesystem::path &classTty, const std::string &name)
{
    const std::string hardware = sysfsHardwareOf(classTty, name).string();
    if (hardware.empty())
        return {};
    const auto [usb, vendor] = usbDeviceAbove(hardware);
    if (usb.empty())
        return {name + " at " + hardware};

    // The interface lies between the USB device and the tty: the tty's folder itself for
    // cdc_acm, its parent for usb-serial drivers, which number the ports of an interface.
    std::string interface = hardware;
    std::string interfaceNumber;
    for (std::string folder = hardware; folder.size() > usb.size(); folder = parentOf(folder)) {
        interfaceNumber = attribute(folder, "bInterfaceNumber");
        if (!interfaceNumber.empty()) {
            interface = folder;
            break;
        }
    }
    std::string port = attribute(hardware, "port_number");
    if (port.empty())
        port = "0";
    const std::string model = "usb " + vendor + ":" + attribute(usb, "idProduct");
    const std::string serial = attribute(usb, "serial");
    if (!serial.empty())
        return {model + " serial " + serial + " interface " + interfaceNumber + " port " + port};
    return {model + " at " + interface + " port " + port};
}
