#pragma once

#include "Channels.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The device protocol. A message is one write; it has no terminator, separator, length field
// or checksum, so the device tells messages apart only by its first byte and by the pause
// after it.

// The single byte that clears every channel of the device.
inline constexpr char clearAllCode = 0x11;

// The first byte of the message that carries all sixteen values.
inline constexpr char allChannelsCode = 0x00;

// A message built from the operator's texts, or why it cannot be sent.
struct BuiltMessage
{
    QByteArray bytes;
    QString error; // empty when `bytes` is the message

    bool ok() const { return error.isEmpty(); }
};

// The channel code of channel `number` (1 to 16) followed by the value text, 1 to 9 bytes.
// Fails when the text is longer than 8 bytes, has a control character or a character outside
// the code page.
BuiltMessage channelMessage(int number, const QString &value);

// 0x00 followed by the sixteen value texts in channel order, joined with nothing between
// them, 1 to 129 bytes. `values` holds one text per channel; each is checked as above.
BuiltMessage allChannelsMessage(const QStringList &values);

// The one byte 0x11.
QByteArray clearAllMessage();
