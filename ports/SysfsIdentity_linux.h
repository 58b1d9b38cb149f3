#pragma once

#include "AdapterIdentity.h"

#include <filesystem>
#include <string>

// The identity of the adapter behind the tty `name` under `classTty` (normally
// /sys/class/tty), from sysfs attributes only. A USB adapter with a serial number is known by
// its vendor:product id, serial number, interface and port, wherever it is plugged in; one
// without a serial number by its vendor:product id and where it is plugged in (the USB
// interface's sysfs folder), since two adapters of one model then give udev's by-id folder
// the same name. A port on no USB by its name and hardware folder. A tty with no hardware
// (a pty) is unknown.
AdapterIdentity sysfsAdapterIdentity(const std::filesystem::path &classTty,
                                     const std::string &name);
