/*
 * Builds the three kinds of message and words the reason when one cannot be built. channelMessage
 * and allChannelsMessage pass each value through checkedValue and hand on its fault as it is, so
 * the caller gets either a whole message or a fault without bytes.
 */
#include "Messages.h"

#include "ValueText.h"

namespace {

BuiltMessage faulty(MessageFault::Code code, int number, qsizetype count = 0)
{
    return {{}, MessageFault{code, number, count}};
}

// The wire bytes of one channel's value, or the reason it cannot go on the wire.
BuiltMessage checkedValue(int number, const QString &value)
{
    // This comes before the conversion, so a value with both a tab and a character outside the
    // code page is reported for the tab.
    if (hasControlCharacter(value))
        return faulty(MessageFault::Code::ControlCharacter, number);
    const std::optional<QByteArray> bytes = valueBytes(value);
    if (!bytes)
        return faulty(MessageFault::Code::OutsideCodePage, number);
    // The limit counts the converted bytes, not the characters typed; exactly maxValueBytes still
    // passes.
    if (bytes->size() > maxValueBytes)
        return faulty(MessageFault::Code::TooLong, number);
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
    // The loop below reads channelCount entries with at(), which needs them all to exist.
    if (values.size() != channelCount)
        return faulty(MessageFault::Code::ValueCount, 0, values.size());
    // The form with a count is needed because the byte is 0x00, which would end a C string at
    // once.
    QByteArray message(1, allChannelsCode);
    for (int number = 1; number <= channelCount; ++number) {
        // Channels count from 1 and the list from 0, so U-number 1 reads entry 0. The first fault
        // ends the build, and the bytes gathered so far are dropped.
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

QString messageFaultText(const MessageFault &fault)
{
    // ValueCount carries channel 0, for which no channel is looked up; its sentence uses no name.
    const QString name =
        fault.channel > 0 ? QString::fromLatin1(channel(fault.channel).name) : QString();
    switch (fault.code) {
    case MessageFault::Code::ControlCharacter:
        return QStringLiteral("The value of %1 has a control character, such as a line break "
                              "or a tab; a value is printable text.")
            .arg(name);
    case MessageFault::Code::OutsideCodePage:
        return QStringLiteral("The value of %1 has a character that the serial line's "
                              "code page cannot carry.")
            .arg(name);
    case MessageFault::Code::TooLong:
        return QStringLiteral("The value of %1 is longer than %2 bytes.")
            .arg(name)
            .arg(maxValueBytes);
    case MessageFault::Code::ValueCount:
        return QStringLiteral("Send all needs %1 values, not %2.")
            .arg(channelCount)
            .arg(fault.count);
    }
    return {};
}
