#include "Messages.h"

#include "ValueText.h"

namespace {

QString channelName(int number)
{
    return QString::fromLatin1(channel(number).name);
}

// The wire bytes of one channel's value, or the reason it cannot go on the wire.
BuiltMessage checkedValue(int number, const QString &value)
{
    if (hasControlCharacter(value))
        return {{},
                QStringLiteral("The value of %1 has a control character, such as a line break "
                               "or a tab; a value is printable text.")
                    .arg(channelName(number))};
    const std::optional<QByteArray> bytes = valueBytes(value);
    if (!bytes)
        return {{},
                QStringLiteral("The value of %1 has a character that the serial line's "
                               "code page cannot carry.")
                    .arg(channelName(number))};
    if (bytes->size() > maxValueBytes)
        return {{},
                QStringLiteral("The value of %1 is longer than %2 bytes.")
                    .arg(channelName(number))
                    .arg(maxValueBytes)};
    return {*bytes, {}};
}

} // namespace

BuiltMessage channelMessage(int number, const QString &value)
{
    BuiltMessage checked = checkedValue(number, value);
    if (!checked.ok())
        return checked;
    checked.bytes.prepend(channel(number).code);
    return checked;
}

BuiltMessage allChannelsMessage(const QStringList &values)
{
    if (values.size() != channelCount)
        return {{},
                QStringLiteral("Send all needs %1 values, not %2.")
                    .arg(channelCount)
                    .arg(values.size())};
    QByteArray message(1, allChannelsCode);
    for (int number = 1; number <= channelCount; ++number) {
        const BuiltMessage checked = checkedValue(number, values.at(number - 1));
        if (!checked.ok())
            return checked;
        message += checked.bytes;
    }
    return {message, {}};
}

QByteArray clearAllMessage()
{
    return QByteArray(1, clearAllCode);
}
