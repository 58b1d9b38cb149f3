#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the port box offers: the listed ports in order, and the one it shows first.
struct PortChoice
{
    std::vector<std::string> entries;
    // The first entry whole; empty when nothing is listed. Not the first four characters of
    // the list text, which name no port for COM10, ttyUSB0 or a quoted name.
    std::string preselected;
};

PortChoice portChoice(std::string_view portListText);
