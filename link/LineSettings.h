#pragma once

#include <QSerialPort>
#include <QString>

#include <chrono>

// The device listens at one fixed setting; nothing in the program lets it change.
struct LineSettings
{
    qint32 baudRate;
    QSerialPort::DataBits dataBits;
    QSerialPort::Parity parity;
    QSerialPort::StopBits stopBits;
    QSerialPort::FlowControl flowControl;
};

// 19200 baud, 8 data bits, no parity, one stop bit, neither XON/XOFF nor RTS/CTS.
// Qt Serial Port always puts the line in raw mode without echo, which the device needs too.
inline constexpr LineSettings deviceLine{19200, QSerialPort::Data8, QSerialPort::NoParity,
                                         QSerialPort::OneStop, QSerialPort::NoFlowControl};

// The settings as the operator reads them, each made from `settings` alone:
// "19200 baud, 8N1" (lineText), "8N1" (frameText), "19200 baud, 8 data bits, no parity, one
// stop bit" (spelledLineText) and "no flow control" (flowControlText).
QString lineText(const LineSettings &settings = deviceLine);
QString frameText(const LineSettings &settings = deviceLine);
QString spelledLineText(const LineSettings &settings = deviceLine);
QString flowControlText(const LineSettings &settings = deviceLine);

// Applies `settings` to an open port; false when the port refuses one of them, with the
// reason in port.errorString().
bool applyLineSettings(QSerialPort &port, const LineSettings &settings);

// One character on the wire: the start bit, the data bits, the parity bit if any and the stop
// bits, with one and a half stop bits counted as two.
constexpr int bitsPerCharacter(const LineSettings &settings)
{
    const int parityBits = settings.parity == QSerialPort::NoParity ? 0 : 1;
    const int stopBits = settings.stopBits == QSerialPort::OneStop ? 1 : 2;
    return 1 + static_cast<int>(settings.dataBits) + parityBits + stopBits;
}

// How long `bytes` take on the line at the device's settings, rounded up.
constexpr std::chrono::microseconds wireTime(qint64 bytes)
{
    const qint64 bits = bytes * bitsPerCharacter(deviceLine);
    return std::chrono::microseconds((bits * 1'000'000 + deviceLine.baudRate - 1) /
                                     deviceLine.baudRate);
}

// A write gives up after this long: a second of slack for the system and the adapter,
// plus twice the time the message itself needs on the line.
constexpr std::chrono::milliseconds writeDeadline(qint64 bytes)
{
    using namespace std::chrono;
    return 1s + ceil<milliseconds>(2 * wireTime(bytes));
}

// The protocol marks no message boundary, so the device, and our own monitor, take an idle
// line as the end of a message. A sender that puts several messages on the line in a row
// leaves at least this much silence between them.
inline constexpr std::chrono::milliseconds messageGap{50};
