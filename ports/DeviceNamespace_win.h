#pragma once

#include <string>
#include <string_view>

// Windows' device namespace: "\\.\COM10" names a port by its device, the only form that opens
// COM10 and up.
inline constexpr std::string_view deviceNamespace = "\\\\.\\";

// The name without the device namespace, as the system lists ports and people read them:
// "\\.\COM10" as "COM10"; any other name as it is.
std::string withoutDeviceNamespace(std::string name);
