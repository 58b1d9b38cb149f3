/*
 * Puts a set of line settings on a port and words such a set for the operator. The texts share
 * their parts: lineText wraps frameText, and parityName serves both the spelled-out line and, cut
 * to one letter, the frame.
 */
#include "LineSettings.h"

bool applyLineSettings(QSerialPort &port, const LineSettings &settings)
{
    // The chain stops at the first refusal, so the later settings are not tried and the port's
    // error is still the refused one's. Those before it stay applied.
    return port.setBaudRate(settings.baudRate) && port.setDataBits(settings.dataBits) &&
           port.setParity(settings.parity) && port.setStopBits(settings.stopBits) &&
           port.setFlowControl(settings.flowControl);
}

namespace {

// frameText takes the first letter of these words, N, E, O, S or M, so a reworded name changes the
// frame too.
QString parityName(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::NoParity:
        return QStringLiteral("no");
    case QSerialPort::EvenParity:
        return QStringLiteral("even");
    case QSerialPort::OddParity:
        return QStringLiteral("odd");
    case QSerialPort::SpaceParity:
        return QStringLiteral("space");
    case QSerialPort::MarkParity:
        return QStringLiteral("mark");
    }
    return {};
}

QString stopBitsName(QSerialPort::StopBits stopBits)
{
    switch (stopBits) {
    case QSerialPort::OneStop:
        return QStringLiteral("one stop bit");
    case QSerialPort::OneAndHalfStop:
        return QStringLiteral("one and a half stop bits");
    case QSerialPort::TwoStop:
        return QStringLiteral("two stop bits");
    }
    return {};
}

} // namespace

QString frameText(const LineSettings &settings)
{
    const QString stop = settings.stopBits == QSerialPort::OneStop          ? QStringLiteral("1")
                         : settings.stopBits == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                            : QStringLiteral("2");
    // The enum's value is the number of bits: Data7, EvenParity and OneStop give "7E1".
    return QString::number(static_cast<int>(settings.dataBits)) +
           parityName(settings.parity).left(1).toUpper() + stop;
}

QString lineText(const LineSettings &settings)
{
    return QStringLiteral("%1 baud, %2").arg(settings.baudRate).arg(frameText(settings));
}

QString spelledLineText(const LineSettings &settings)
{
    return QStringLiteral("%1 baud, %2 data bits, %3 parity, %4")
        .arg(settings.baudRate)
        .arg(static_cast<int>(settings.dataBits))
        .arg(parityName(settings.parity), stopBitsName(settings.stopBits));
}

QString flowControlText(const LineSettings &settings)
{
    // Without a default, a compiler that checks enum switches can point out a missing value.
    switch (settings.flowControl) {
    case QSerialPort::NoFlowControl:
        return QStringLiteral("no flow control");
    case QSerialPort::HardwareControl:
        return QStringLiteral("RTS/CTS flow control");
    case QSerialPort::SoftwareControl:
        return QStringLiteral("XON/XOFF flow control");
    }
    return {};
}
