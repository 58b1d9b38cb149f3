#pragma once

#include "SentMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

// What one run of rs232-send is asked to put on the line, read from its arguments.
struct SendRequest
{
    QList<SentMessage> messages; // in the order they go on the line, each one write
    QString usageError;          // empty when the arguments are valid

    bool ok() const { return usageError.isEmpty(); }
};

enum class SendMode
{
    EachChannel, // one channel message per CHANNEL=VALUE, in order
    AllChannels, // one all-channels message; channels not named are empty
    ClearAll,    // the clear-all byte; takes no values
};

// Builds every message before anything is sent, so that a bad argument anywhere sends
// nothing at all. Channel names are the button captions ("U1" … "H4").
SendRequest buildSendRequest(SendMode mode, const QStringList &assignments);
