#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// "The device" of a serial test, as the test sees it: what arrives at it, and a device that
// stops taking data. PtyDevice is a pty of this process; RemoteDevice, under Wine, a pty that
// rs232-devicehost holds on Linux. The checks that hold on both take a TestDevice.
class TestDevice
{
public:
    virtual ~TestDevice() = default;

    // Reads until `count` bytes have arrived or `deadline` passes, and returns what arrived:
    // fewer bytes than asked for means the deadline passed.
    virtual QByteArray read(qsizetype count, std::chrono::milliseconds deadline) = 0;
    QByteArray read(qsizetype count) { return read(count, std::chrono::milliseconds(2000)); }

    // Whatever arrives within `window`; empty when the line stays quiet.
    virtual QByteArray readFor(std::chrono::milliseconds window) = 0;
    QByteArray readFor() { return readFor(std::chrono::milliseconds(150)); }

    // Reads `expected.size()` bytes within `deadline`, then listens for `quiet`. Returns an
    // empty text when exactly `expected` arrived and nothing more; otherwise what went wrong,
    // with the bytes in hex: wrong bytes, too few before the deadline, or extra bytes.
    QString expectExactly(const QByteArray &expected,
                          std::chrono::milliseconds deadline = std::chrono::milliseconds(2000),
                          std::chrono::milliseconds quiet = std::chrono::milliseconds(150))
    {
        const auto hex = [](const QByteArray &bytes) {
            return bytes.isEmpty() ? QStringLiteral("nothing")
                                   : QString::fromLatin1(bytes.toHex(' '));
        };
        const QByteArray got = read(expected.size(), deadline);
        if (got.size() < expected.size())
            return QStringLiteral("deadline passed: expected %1, got %2")
                .arg(hex(expected), hex(got));
        if (got != expected)
            return QStringLiteral("wrong bytes: expected %1, got %2").arg(hex(expected), hex(got));
        const QByteArray extra = readFor(quiet);
        if (!extra.isEmpty())
            return QStringLiteral("extra bytes after %1: %2").arg(hex(expected), hex(extra));
        return {};
    }

    // A device that takes no more data, as with a stalled adapter, and one that reads again.
    virtual void stopReading() = 0;
    virtual void resumeReading() = 0;
};
