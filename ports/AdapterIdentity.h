#pragma once

#include <string>

// What tells one serial adapter from another, so that a port name taken by a different
// adapter after an unplug is never mistaken for the one that went away. Empty when the system
// cannot tell (a pty, a port the system knows nothing of): an unknown adapter is the same as
// none, not even as itself.
struct AdapterIdentity
{
    // One line, compared whole. On Linux, for a USB adapter with a serial number:
    // "usb 0403:6001 serial A50285BI interface 00 port 0"; without one, where it is plugged
    // in: "usb 1a86:7523 at /sys/devices/…/1-2:1.0 port 0"; a port on no USB:
    // "ttyS1 at /sys/devices/platform/serial8250". On Windows, the device instance id,
    // "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000".
    std::string text;

    bool known() const { return !text.empty(); }
};

// True when both are known and name the same adapter.
bool sameAdapter(const AdapterIdentity &a, const AdapterIdentity &b);
