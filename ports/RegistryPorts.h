#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The port names that Windows lists in the registry key HARDWARE\DEVICEMAP\SERIALCOMM under
// HKEY_LOCAL_MACHINE, opened for reading only. Each value of the key is one port: its data is
// the name ("COM3"), up to the first NUL; an expandable string is taken as it stands. Values
// come in the registry's enumeration order and duplicates stay. A value whose data size is
// zero or cannot be read gives an empty name. A missing key gives an empty list.
// Throws PortListError for a value that is not text, or whose data cannot be read, and with
// the system's reason when the key cannot be opened or its values listed.
std::vector<std::string> registryPortNames();

// The same of the key `path` under `root`, for a test's own key.
std::vector<std::string> registryPortNames(HKEY root, const wchar_t *path);
