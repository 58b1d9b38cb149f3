#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// What a test device says of a delivery: empty when exactly `expected` arrived and nothing
// more; otherwise what went wrong, with the bytes in hex: wrong bytes, too few before the
// deadline, or extra bytes. `device` reads with read(count, deadline) and readFor(window).
template <typename Device>
QString expectExactly(Device &device, const QByteArray &expected,
                      std::chrono::milliseconds deadline, std::chrono::milliseconds quiet)
{
    const auto hex = [](const QByteArray &bytes) {
        return bytes.isEmpty() ? QStringLiteral("nothing") : QString::fromLatin1(bytes.toHex(' '));
    };
    const QByteArray got = device.read(expected.size(), deadline);
    if (got.size() < expected.size())
        return QStringLiteral("deadline passed: expected %1, got %2").arg(hex(expected), hex(got));
    if (got != expected)
        return QStringLiteral("wrong bytes: expected %1, got %2").arg(hex(expected), hex(got));
    const QByteArray extra = device.readFor(quiet);
    if (!extra.isEmpty())
        return QStringLiteral("extra bytes after %1: %2").arg(hex(expected), hex(extra));
    return {};
}
