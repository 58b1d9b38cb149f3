/*
 * Builds one sentence per failure code. Only an unreadable list carries the system's reason, which
 * withFullStop() ends; the value messages bring their own stop.
 */
#include "PortListFailure.h"

#include "FullStop.h"

std::string portListFailureText(const PortListFailure &failure)
{
    const std::string lead = "The serial port list cannot be read: ";
    switch (failure.code) {
    case PortListFailure::Code::Unreadable:
        // An empty place drops its colon too.
        return lead + (failure.where.empty() ? "" : failure.where + ": ") +
               withFullStop(failure.reason);
    case PortListFailure::Code::ValueUnreadable:
        return lead + "the data of registry value \"" + failure.where + "\" cannot be read.";
    case PortListFailure::Code::ValueNotText:
        return lead + "registry value \"" + failure.where + "\" is not text.";
    }
    return lead;
}
