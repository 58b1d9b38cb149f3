/*
 * Sorts a character device by its two numbers alone, without opening it. Whatever no test
 * recognises comes out as Port, so a driver with a major number of its own needs no entry here.
 */
#include "LinuxTerminals.h"

namespace {
constexpr unsigned virtualConsoleMajor = 4; // minors 64 and up of major 4 are ttyS
constexpr unsigned lastVirtualConsoleMinor = 63;
constexpr unsigned terminalAuxMajor = 5; // 0 /dev/tty, 1 /dev/console, 2 /dev/ptmx
constexpr unsigned firstPtySlaveMajor = 136;
constexpr unsigned lastPtySlaveMajor = 143;
} // namespace

TtyKind linuxTtyKind(unsigned major, unsigned minor)
{
    if (major == virtualConsoleMajor && minor <= lastVirtualConsoleMinor)
        return TtyKind::VirtualConsole;
    if (major == terminalAuxMajor) {
        switch (minor) {
        case 0:
            return TtyKind::ControllingTerminal;
        case 1:
            return TtyKind::Console;
        case 2:
            return TtyKind::PtyMultiplexer;
        // Major 5, minor 64 leaves the switch, misses the pty range and ends as Port.
        default:
            break;
        }
    }
    if (major >= firstPtySlaveMajor && major <= lastPtySlaveMajor)
        return TtyKind::PtySlave;
    return TtyKind::Port;
}
