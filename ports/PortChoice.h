#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the port box offers: the listed ports in order, and the one it shows first.
struct PortChoice
{
    std::vector<std::string> entries;
    std::string preselected; // the first entry whole; empty when nothing is listed
};

PortChoice portChoice(std::string_view portListText);
