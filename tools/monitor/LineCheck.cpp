#include "LineCheck.h"

#include "LineSettings.h"

namespace {

int baudOf(speed_t speed)
{
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return -1;
    }
}

} // namespace

QStringList lineDifferences(const termios &settings)
{
    static_assert(deviceLine.baudRate == 19200 && deviceLine.dataBits == QSerialPort::Data8 &&
                      deviceLine.parity == QSerialPort::NoParity &&
                      deviceLine.stopBits == QSerialPort::OneStop &&
                      deviceLine.flowControl == QSerialPort::NoFlowControl,
                  "the checks below follow the device's line settings");
    QStringList differences;
    const int baud = baudOf(cfgetospeed(&settings));
    if (baud != deviceLine.baudRate)
        differences << (baud > 0 ? QStringLiteral("%1 baud").arg(baud)
                                 : QStringLiteral("an unusual baud rate"));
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
