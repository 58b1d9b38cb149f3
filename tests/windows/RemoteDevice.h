#pragma once

#include "TestDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

// "The device" for the Windows suites under Wine: a pty that rs232-devicehost holds on Linux
// and lends to this process as a COM port. Requests go over standard input and output
// (DeviceHost.h), so a suite keeps its Qt Test log in a file (-o FILE,txt).
class RemoteDevice : public TestDevice
{
public:
    // The COM port the program opens, such as COM7; empty when no host lends one.
    static QString portName();

    using TestDevice::read;
    using TestDevice::readFor;
    QByteArray read(qsizetype count, std::chrono::milliseconds deadline) override;
    QByteArray readFor(std::chrono::milliseconds window) override;

    // The pty's line settings, as "19200 cs8 -parenb -cstopb -crtscts -ixon -ixoff raw".
    QString lineSettings();

    void stopReading() override;
    void resumeReading() override;

    // The device goes away (its port's names first, then its pty), and a new one comes under
    // the same names.
    void unplug();
    void plug();

    // Stamps each byte as it arrives, from now until recorded(), which waits for `count`
    // bytes (or the deadline) and a quiet moment: the bytes and each one's arrival, in
    // microseconds after the first's.
    void record();
    QByteArray recorded(qsizetype count, std::chrono::milliseconds deadline,
                        QList<qint64> *microseconds);

    // Keys and clicks given to the X server, which Wine takes as a person's input; the words
    // of an xdotool command ("key Return"). False if the host could not give them.
    static bool xInput(const QByteArray &command);
    static bool xType(const QByteArray &text);

private:
    static QByteArray ask(const QByteArray &request);
    QByteArray bytesAnswer(const QByteArray &request);
};
