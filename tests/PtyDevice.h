#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <termios.h>

// "The device" for serial tests: a pseudo-terminal pair. The program under test opens the
// slave end by its path; the test reads what arrives on the master end and the line
// settings the program set. Never a port of the machine.
class PtyDevice
{
public:
    // Creates the pair; throws std::runtime_error when the system has no ptys to give.
    PtyDevice();
    ~PtyDevice();

    PtyDevice(const PtyDevice &) = delete;
    PtyDevice &operator=(const PtyDevice &) = delete;

    // The path the program opens, such as /dev/pts/7.
    QString slavePath() const { return m_slavePath; }

    // Reads until `count` bytes have arrived or `deadline` passes, and returns what arrived:
    // fewer bytes than asked for means the deadline passed.
    QByteArray read(qsizetype count,
                    std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));

    // Whatever arrives within `window`; empty when the line stays quiet.
    QByteArray readFor(std::chrono::milliseconds window = std::chrono::milliseconds(150));

    // Reads `expected.size()` bytes within `deadline`, then listens for `quiet`. Returns an
    // empty text when exactly `expected` arrived and nothing more; otherwise what went wrong,
    // with the bytes in hex: wrong bytes, too few before the deadline, or extra bytes.
    QString expectExactly(const QByteArray &expected,
                          std::chrono::milliseconds deadline = std::chrono::milliseconds(2000),
                          std::chrono::milliseconds quiet = std::chrono::milliseconds(150));

    // The slave's termios as the program left it (master and slave share one).
    termios lineSettings() const;

    // A device that takes no more data: the slave's output is held back by the terminal
    // layer, so a writer's bytes stay queued or are refused, as with a stalled adapter.
    void stopReading();
    void resumeReading();

    // The device goes away: the master is closed, and the slave end is hung up.
    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so that the master never reads EOF between two opens
    QString m_slavePath;
};
