#pragma once

#include "PortListFailure.h"

#include <filesystem>
#include <string>
#include <vector>

// The serial ports that Linux lists under `root` (normally /sys/class/tty), by their short
// names ("ttyUSB0"), which open as /dev/<name>.
//
// A tty is a serial port when it has a `device` link; a UART whose `type` is 0 is left out,
// since newer kernels list such phantom ports for hardware that is not there. The order is
// the kernel's: by the resolved path of the `device` link, so that the ports of one adapter
// stay together, then by name, with the numbers in both compared as the kernel writes them
// (DeviceOrder.h), so that PCI devices and a hub's ports come in their physical order. Only
// sysfs entries are read; no device is opened. A missing root gives an empty list; a root that
// cannot be read (links that loop, no permission) is a failure with the system's reason.
PortNames sysfsPortNames(const std::filesystem::path &root);

// The hardware folder that the tty `name` under `classTty` belongs to, as the target of its
// `device` link; empty when the tty has none (virtual consoles, ptys). Links are followed by
// reading them, not by resolving every folder on the way: under /sys/devices only the class
// entries and `device` are links, and the port box reads this for every port at each drop-down.
std::filesystem::path sysfsHardwareOf(const std::filesystem::path &classTty,
                                      const std::string &name);
