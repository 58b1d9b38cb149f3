#pragma once

#include "TestDevice.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <termios.h>

// "The device" for serial tests: a pseudo-terminal pair. The program under test opens the
// slave end by its path; the test reads what arrives on the master end and the line
// settings the program set. Never a port of the machine.
class PtyDevice : public TestDevice
{
public:
    // Creates the pair; throws std::runtime_error when the system has no ptys to give.
    PtyDevice();
    ~PtyDevice() override;

    PtyDevice(const PtyDevice &) = delete;
    PtyDevice &operator=(const PtyDevice &) = delete;

    // The path the program opens, such as /dev/pts/7.
    QString slavePath() const { return m_slavePath; }

    using TestDevice::read;
    using TestDevice::readFor;
    QByteArray read(qsizetype count, std::chrono::milliseconds deadline) override;
    QByteArray readFor(std::chrono::milliseconds window) override;

    // The slave's termios as the program left it (master and slave share one).
    termios lineSettings() const;
    // The slave's output speed in baud, also when it was set by number (BOTHER); -1 when it
    // cannot be read or is none of the common speeds.
    int outputBaud() const;

    // The slave's output is held back by the terminal layer, so a writer's bytes stay queued
    // or are refused.
    void stopReading() override;
    void resumeReading() override;

    // The pty fills up as for a device that has stopped reading, until only `room` more bytes
    // fit: a write then takes `room` bytes of what it is given and waits for the rest. Returns
    // the filler, which the master reads first, or nothing when the pty could not be filled.
    // Once the program has opened the slave: an open flushes the pty.
    QByteArray fillLeavingRoom(qsizetype room);

    // The device sends `bytes` to the program, as a device that answers would.
    void answer(const QByteArray &bytes);

    // The device goes away: the master is closed, and the slave end is hung up.
    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so that the master never reads EOF between two opens
    QString m_slavePath;
};
