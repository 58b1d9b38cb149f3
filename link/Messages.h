#pragma once

#include "Channels.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The device protocol. A message is one write; it has no terminator, separator, length field
// or checksum, so the device tells messages apart only by its first byte and by the pause
// after it.

// The single byte that clears every channel of the device.
inline constexpr char clearAllCode = 0x11;

// The first byte of the message that carries all sixteen values.
inline constexpr char allChannelsCode = 0x00;

// Why a message cannot be built from the operator's texts.
struct MessageFault
{
    enum class Code
    {
        ControlCharacter, // the value of `channel` has one: a line break, a tab, DEL …
        OutsideCodePage,  // the value of `channel` has a character the code page lacks
        TooLong,          // the value of `channel` is longer than maxValueBytes
        ValueCount,       // Send all was given `count` values, not channelCount
    };
    Code code = Code::TooLong;
    int channel = 0;     // 1 to 16; 0 for ValueCount
    qsizetype count = 0; // ValueCount

    bool operator==(const MessageFault &) const = default;
};

// The fault as the operator reads it: "The value of U3 is longer than 8 bytes."
QString messageFaultText(const MessageFault &fault);

// A message built from the operator's texts, or why it cannot be sent.
struct BuiltMessage
{
    QByteArray bytes;
    std::optional<MessageFault> fault; // none when `bytes` is the message

    bool ok() const { return !fault; }
    // The fault in words; empty when there is none.
    QString error() const { return fault ? messageFaultText(*fault) : QString(); }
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
