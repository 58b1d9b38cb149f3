#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Raised when the system lists its ports but one entry cannot be read as a port name.
class PortListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The names of the machine's serial ports (UTF-8), in the system's own order: nothing sorted
// again, filtered or merged. Empty when the system lists none. Opens no device.
// May throw PortListError.
std::vector<std::string> systemPortNames();

// The port list text: systemPortNames() as one comma list (CommaList.h).
// May throw PortListError.
std::string ListSerialPorts();
