#pragma once

#include "PortDescription.h"

#include <filesystem>
#include <map>
#include <string>

// What sysfs says of the tty `name` under `classTty` (normally /sys/class/tty). For a port on
// USB: the USB device's manufacturer, product, serial number and vendor:product id. For any
// other port: its driver and bus; the serial-base layer of newer kernels is looked through to
// the driver that found the hardware. Reads attributes only; opens no device.
PortFacts sysfsPortFacts(const std::filesystem::path &classTty, const std::string &name);

// udev's stable names under `byIdFolder` (normally /dev/serial/by-id), keyed by the tty each
// one links to ("ttyUSB0"). Where several name one tty, the first in name order is kept.
// A missing folder gives none.
std::map<std::string, std::string> stableNamesByTty(const std::filesystem::path &byIdFolder);

// sysfsPortFacts() with the stable name, described, for each of `names`.
std::vector<std::string> sysfsPortDescriptions(const std::filesystem::path &classTty,
                                               const std::filesystem::path &byIdFolder,
                                               const std::vector<std::string> &names);
