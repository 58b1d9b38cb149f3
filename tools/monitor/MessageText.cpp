/*
 * Words a received message for the monitor's output. The first byte selects the kind of message
 * and the bytes after it are its value, shown in quotes with unprintable ones escaped. Clear all
 * is tested first, then the code is looked up among the channels, and a code found in neither is
 * shown as a number.
 */
#include "MessageText.h"

#include "Channels.h"
#include "Messages.h"

namespace {

QString quotedValue(QByteArrayView value)
{
    QString out = QStringLiteral("\"");
    for (const char c : value) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass for a control
        // character; as unsigned it is 233 and is shown as a letter.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += QLatin1Char('\\');
            out += QLatin1Char(c);
        } else if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0))
            out += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        else
            out += QChar(byte); // the line's code page is ISO-8859-1
    }
    return out + QLatin1Char('"');
}

} // namespace

QString byteCount(qint64 count)
{
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QString describeMessage(const QByteArray &message)
{
    if (message.isEmpty())
        return QStringLiteral("empty");
    const char code = message.front();
    // Needs at least one byte, which the test for an empty message ensures. A message of only a
    // code gives an empty value.
    const QByteArrayView value = QByteArrayView(message).sliced(1);

    if (code == clearAllCode) {
        return value.isEmpty() ? QStringLiteral("clear all")
                               : QStringLiteral("clear all, then %1 unexpected: %2")
                                     .arg(byteCount(value.size()), quotedValue(value));
    }
    const std::optional<Channel> channel = channelWithCode(code);
    if (!channel)
        return QStringLiteral("unknown code 0x%1")
            .arg(static_cast<unsigned char>(code), 2, 16, QLatin1Char('0'));

    const QString name = QString::fromLatin1(channel->name);
    const bool fitsOneValue = value.size() <= maxValueBytes;
    // This code is shared by a channel and send all, so only the length can tell them apart. A
    // message of 21 bytes has 20 value bytes, too many for one value, and becomes "send all: 20
    // value bytes".
    if (code == allChannelsCode) {
        if (fitsOneValue)
            return QStringLiteral("%1 = %2 (or send all)").arg(name, quotedValue(value));
        return QStringLiteral("send all: %1 value bytes").arg(value.size());
    }
    if (!fitsOneValue)
        return QStringLiteral("%1 = %2 (%3 value bytes, more than %4)")
            .arg(name, quotedValue(value))
            .arg(value.size())
            .arg(maxValueBytes);
    return QStringLiteral("%1 = %2").arg(name, quotedValue(value));
}
