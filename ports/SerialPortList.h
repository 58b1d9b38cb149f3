#pragma once

#include "PortListFailure.h"

#include <optional>
#include <string>

// The port list text that the window fills its port box from: systemPortNames() as one comma
// list (CommaList.h), or why the system could not list them.
struct PortListText
{
    std::string commaText;
    std::optional<PortListFailure> failure;
};

PortListText ListSerialPorts();
