#pragma once

#include "SentMessage.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// rs232-send --list: prints the port box's entries. Returns the exit status.
int listPorts();

// A send or a play without --port: says how to name one, with the ports this machine lists.
// The program never preselects one as the window does (PortChoice.h): a script writes only to
// the port it names. Returns the exit status, a usage error.
int portMissing();

// rs232-send CHANNEL=VALUE…, --all, --clear: writes `messages` on `port`, each followed by
// the message gap, and records each in the journal at
// `journalPath`, when one is named, which is opened first. With `reconnect`, an unplug waits
// that long for the same adapter, and the message it cut short goes again, whole. Returns the
// exit status.
int sendMessages(const QString &port, const QList<SentMessage> &messages,
                 const QString &journalPath,
                 std::optional<std::chrono::milliseconds> reconnect = std::nullopt);
