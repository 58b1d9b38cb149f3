#include "PortListFailure.h"

#include <cctype>

namespace {

// The system's reason as the end of a sentence, with one full stop: POSIX reasons have none,
// Windows' have theirs, with a line break after it.
std::string withFullStop(std::string reason)
{
    while (!reason.empty() &&
           (reason.back() == '.' || std::isspace(static_cast<unsigned char>(reason.back()))))
        reason.pop_back();
    return reason + '.';
}

} // namespace

std::string portListFailureText(const PortListFailure &failure)
{
    const std::string lead = "The serial port list cannot be read: ";
    switch (failure.code) {
    case PortListFailure::Code::Unreadable:
        return lead + (failure.where.empty() ? "" : failure.where + ": ") +
               withFullStop(failure.reason);
    case PortListFailure::Code::ValueUnreadable:
        return lead + "the data of registry value \"" + failure.where + "\" cannot be read.";
    case PortListFailure::Code::ValueNotText:
        return lead + "registry value \"" + failure.where + "\" is not text.";
    }
    return lead;
}
