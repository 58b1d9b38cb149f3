#pragma once

#include "Messages.h"

#include <QString>
#include <QStringList>

// The three kinds of message, one per kind of send button.
enum class MessageKind
{
    Channel,     // a channel button, U1 … H4
    AllChannels, // "Send all"
    ClearAll,    // "Clear all"
};

// A message in the window's terms — which button, with which value texts — and the bytes
// built from them, so that a journal can say both what was meant and what went on the wire.
struct SentMessage
{
    MessageKind kind = MessageKind::ClearAll;
    int channel = 0;    // for Channel: 1 to 16
    QStringList values; // Channel: its one value; AllChannels: all sixteen; ClearAll: none
    BuiltMessage built; // the bytes, or why they cannot be sent
};

SentMessage channelSend(int number, const QString &value);
SentMessage allChannelsSend(const QStringList &values);
SentMessage clearAllSend();
