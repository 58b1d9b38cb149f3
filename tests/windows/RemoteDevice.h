#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// "The device" for the Windows suites under Wine: a pty that rs232-devicehost holds on Linux
// and lends to this process as a COM port. Requests go over standard input and output
// (DeviceHost.h), so a suite keeps its Qt Test log in a file (-o FILE,txt).
class RemoteDevice
{
public:
    // The COM port the program opens, such as COM7; empty when no host lends one.
    static QString portName();

    // As PtyDevice: what arrives, up to `count` bytes or until `deadline` passes.
    QByteArray read(qsizetype count,
                    std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));
    QByteArray readFor(std::chrono::milliseconds window = std::chrono::milliseconds(150));
    QString expectExactly(const QByteArray &expected,
                          std::chrono::milliseconds deadline = std::chrono::milliseconds(2000),
                          std::chrono::milliseconds quiet = std::chrono::milliseconds(150));

    // The pty's line settings, as "19200 cs8 -parenb -cstopb -crtscts -ixon -ixoff raw".
    QString lineSettings();

    void stopReading();
    void resumeReading();

private:
    QByteArray ask(const QByteArray &request);
    QByteArray bytesAnswer(const QByteArray &request);
};
