#pragma once

#include "AdapterIdentity.h"
#include "PortListFailure.h"

#include <string>
#include <vector>

// What this machine's system says of its serial ports, one implementation per operating
// system (SystemPorts_linux.cpp, SystemPorts_win.cpp). Neither function opens a device.

// The names of the machine's serial ports (UTF-8), in the system's own order: on Linux the
// kernel's device order (SysfsPorts_linux.h), on Windows the registry's. Empty when the system
// lists none; a failure when the list cannot be read.
PortNames systemPortNames();

// The description of each named port, in the order of `names`; an empty text where the system
// knows nothing of a port. Reads only what the system lists, and never fails for a port it
// cannot describe.
std::vector<std::string> systemPortDescriptions(const std::vector<std::string> &names);

// The adapter behind `devicePath`, a device as systemport::devicePath() gives it
// ("/dev/ttyUSB0", "COM3"). Reads what the system records; opens no device.
AdapterIdentity systemAdapterIdentity(const std::string &devicePath);
