#pragma once

// What a character device of the tty class is, by the numbers that Linux gives for good
// (the kernel's Documentation/admin-guide/devices.txt). Only a port and a pty slave carry a
// line to a device; the others are terminals of this machine, and writing to them shows the
// bytes to a person or makes a terminal that nothing reads.
enum class TtyKind
{
    Port,                // a UART, a USB adapter, any other tty driver
    PtySlave,            // /dev/pts/N: the far end is a program, such as rs232-monitor
    ControllingTerminal, // /dev/tty: whatever terminal the opening program runs in
    Console,             // /dev/console
    VirtualConsole,      // /dev/tty0 (the current one) to /dev/tty63
    PtyMultiplexer,      // /dev/ptmx and /dev/pts/ptmx: each open makes a new pty
};

TtyKind linuxTtyKind(unsigned major, unsigned minor);
