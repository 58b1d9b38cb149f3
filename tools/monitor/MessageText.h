#pragma once

#include <QByteArray>
#include <QString>

// One received message in words of the device protocol: `U2 = "12.5"`, `clear all`,
// `send all: 20 value bytes`. A message that starts with 0x00 may be U1's or send all's; up
// to nine bytes it is shown as `U1 = "…" (or send all)`. Bytes that are not printable are
// shown escaped (\xNN), as are quotes and backslashes.
QString describeMessage(const QByteArray &message);

// "1 byte", "5 bytes"
QString byteCount(qint64 count);

// "01 31 32 2e 35"
QString hexBytes(const QByteArray &bytes);
