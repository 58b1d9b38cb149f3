#include "PortListFailure.h"

namespace {

// The system's reason as the end of a sentence: POSIX reasons have no full stop, Windows' do.
std::string withFullStop(std::string reason)
{
    if (reason.empty() || reason.back() != '.')
        reason += '.';
    return reason;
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
