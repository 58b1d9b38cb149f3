/*
 * Turns the termios settings a sender has put on a line into a list of phrases, one for each point
 * where they depart from what the device needs. The speed is looked up in a small table, since
 * termios may code it differently from the number; the rest are flag tests. The phrases come in a
 * fixed order, so equal settings give equal lists and a caller can compare two results directly.
 */
#include "LineCheck.h"

#include "LineSettings.h"

#include <utility>

namespace {

// The speeds a sender is likely to set, as termios codes them.
constexpr std::pair<speed_t, int> speeds[] = {
    {B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
    {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
};

constexpr int baudOf(speed_t speed)
{
    for (const auto &[code, baud] : speeds) {
        if (code == speed)
            return baud;
    }
    // No entry matches. -1 cannot equal the device's speed, which has to be in the table, so such
    // a speed is reported as a difference without a number.
    return -1;
}

constexpr bool knowsBaud(int baud)
{
    for (const auto &known : speeds) {
        if (known.second == baud)
            return true;
    }
    return false;
}

} // namespace

QStringList lineDifferences(const termios &settings)
{
    // Apart from the baud rate, the flag tests below have the device's settings written into them.
    // Changing one of those in deviceLine stops the build here until its test is changed too.
    static_assert(knowsBaud(deviceLine.baudRate) && deviceLine.dataBits == QSerialPort::Data8 &&
                      deviceLine.parity == QSerialPort::NoParity &&
                      deviceLine.stopBits == QSerialPort::OneStop &&
                      deviceLine.flowControl == QSerialPort::NoFlowControl,
                  "the checks below follow the device's line settings");
    QStringList differences;
    const int baud = baudOf(cfgetospeed(&settings));
    if (baud != deviceLine.baudRate)
        differences << (baud > 0 ? QStringLiteral("%1 baud").arg(baud)
                                 : QStringLiteral("an unusual baud rate"));
    // CSIZE is a field of several bits, so it is masked and compared as a whole; CS5, CS6 and CS7
    // are what remains besides CS8.
    if ((settings.c_cflag & CSIZE) != CS8)
        differences << QStringLiteral("fewer than 8 data bits");
    if (settings.c_cflag & PARENB)
        differences << QStringLiteral("parity on");
    if (settings.c_cflag & CSTOPB)
        differences << QStringLiteral("2 stop bits");
    if (settings.c_cflag & CRTSCTS)
        differences << QStringLiteral("RTS/CTS flow control");
    if (settings.c_iflag & (IXON | IXOFF))
        differences << QStringLiteral("XON/XOFF flow control");
    if (settings.c_oflag & OPOST)
        differences << QStringLiteral("output processing on (bytes such as LF may be changed)");
    if (settings.c_lflag & (ICANON | ECHO))
        differences << QStringLiteral("not raw (line editing or echo on)");
    return differences;
}
