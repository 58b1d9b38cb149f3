#pragma once

#include <string>

// The kernel's order of devices, for sysfs device paths ("pci0000:00/0000:00:14.0/usb1/1-2")
// and tty names ("ttyS2"), compared a path component at a time. The kernel writes some numbers
// in hexadecimal and others in decimal, and each compares as what it is:
// - PCI addresses ("0000:00:1e.0", the root "pci0000:00"), PNP devices ("00:0a") and ACPI
//   instances ("PNP0501:0a") in hexadecimal: the UART at 00:1e.0 comes after the USB
//   controller at 00:14.0, and bus 0a after bus 09;
// - a device-tree node's unit address ("fe201000.serial") in hexadecimal;
// - every other number in decimal: USB port chains ("1-1.2" before "1-1.10"), bus numbers
//   ("usb2" before "usb10") and names ("ttyS2" before "ttyS10").
// Text that compares equal so is ordered as plain text, so that the order is total.
bool deviceOrderLess(const std::string &a, const std::string &b);
