/*
 * Each function builds the bytes from the same values it records, so that the two cannot disagree.
 */
#include "SentMessage.h"

SentMessage channelSend(int number, const QString &value)
{
    return {MessageKind::Channel, number, {value}, channelMessage(number, value)};
}

SentMessage allChannelsSend(const QStringList &values)
{
    return {MessageKind::AllChannels, 0, values, allChannelsMessage(values)};
}

SentMessage clearAllSend()
{
    return {MessageKind::ClearAll, 0, {}, {clearAllMessage(), {}}};
}
