#pragma once

#include <string>
#include <vector>

// What the system records of one port, read without opening the device. Any field may be
// empty; every field is UTF-8 with no control characters.
struct PortFacts
{
    std::string manufacturer; // "FTDI"
    std::string product;      // "FT232R USB UART"
    std::string serialNumber; // "A50285BI"
    std::string usbId;        // vendor:product, "0403:6001"
    std::string stableName;   // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
    std::string driver; // a port that is not on USB: its driver and bus, "serial8250 (platform)"
    std::string friendlyName; // Windows: "USB Serial Port (COM5)"
};

// The facts as the operator reads them, one line each; empty when nothing is known.
std::string describePort(const PortFacts &facts);

// Keeps a text the system gave safe to show: control characters become spaces and the
// surrounding blanks go.
std::string cleanSystemText(std::string text);
