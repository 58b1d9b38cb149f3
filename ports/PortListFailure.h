#pragma once

#include <optional>
#include <string>
#include <vector>

// Why the system's list of serial ports could not be read.
struct PortListFailure
{
    enum class Code
    {
        Unreadable,      // the list itself: the folder (Linux) or the registry key (Windows)
        ValueUnreadable, // Windows: the data of one registry value
        ValueNotText,    // Windows: one registry value holds no text
    };
    Code code = Code::Unreadable;
    std::string where;  // Unreadable on Linux: the folder; otherwise the registry value's name
    std::string reason; // Unreadable: the system's reason

    bool operator==(const PortListFailure &) const = default;
};

// The names as the system lists them, or why it could not list them.
struct PortNames
{
    std::vector<std::string> names;
    std::optional<PortListFailure> failure;

    bool ok() const { return !failure; }
};

// The failure as the operator reads it: "The serial port list cannot be read: …".
std::string portListFailureText(const PortListFailure &failure);
