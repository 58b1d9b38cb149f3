#pragma once

#include "PortDescription.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>

// What sysfs says of the tty `name` under `classTty` (normally /sys/class/tty). For a port on
// USB: the USB device's manufacturer, product, serial number and vendor:product id. For any
// other port: its driver and bus; the serial-base layer of newer kernels is looked through to
// the driver that found the hardware. Reads attributes only; opens no device.
PortFacts sysfsPortFacts(const std::filesystem::path &classTty, const std::string &name);

// The USB device above the hardware folder `device` of a tty, and its vendor id: the nearest
// ancestor that has one. A USB serial tty hangs off an interface, or off a port of an
// interface, so a few levels are looked at. Both empty when the tty is on no USB.
std::pair<std::string, std::string> usbDeviceAbove(std::string device);

// udev's stable names under `byIdFolder` (normally /dev/serial/by-id), keyed by the tty each
// one links to ("ttyUSB0"). Where several name one tty, the first in name order is kept.
// A missing folder gives none.
std::map<std::string, std::string> stableNamesByTty(const std::filesystem::path &byIdFolder);

// sysfsPortFacts() with the stable name, described, for each of `names`, as the port box asks
// for them each time it drops down. What it read of a port's hardware is kept while that
// hardware stays: sysfs makes a new folder, with a new inode, for an adapter plugged in again,
// so one stat of the folder it was found in tells whether the facts still hold: while that
// folder stands, so does the tty under it. Stable names are read afresh each time.
class SysfsDescriber
{
public:
    SysfsDescriber(std::filesystem::path classTty, std::filesystem::path byIdFolder);

    std::vector<std::string> describe(const std::vector<std::string> &names);

private:
    struct Known
    {
        std::string hardware;
        unsigned long long inode;
        PortFacts facts;
    };
    Known lookUp(const std::string &name) const;

    std::filesystem::path m_classTty;
    std::filesystem::path m_byIdFolder;
    std::map<std::string, Known> m_known; // by port name; only the ports last described
};
