#pragma once

#include <windows.h>

#include <setupapi.h>

#include <functional>
#include <string>

// Calls `visit` for each present device of the Ports class that has a port name ("COM5"),
// with that name and the device, which SetupAPI calls take as they are.
void forEachPortDevice(const std::function<void(const std::wstring &port, HDEVINFO devices,
                                                SP_DEVINFO_DATA &device)> &visit);
