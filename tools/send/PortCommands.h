#pragma once

#include "SentMessage.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// rs232-send --list: prints the port box's entries. Returns the exit status.
int listPorts();

// rs232-send CHANNEL=VALUE…, --all, --clear: writes `messages` on `port` (else the one the
// window preselects), each followed by the message gap, and records each in the journal at
// `journalPath`, when one is named, which is opened first. With `reconnect`, an unplug waits
// that long for the same adapter, and the message it cut short goes again, whole. Returns the
// exit status.
int sendMessages(const std::optional<QString> &port, const QList<SentMessage> &messages,
                 const QString &journalPath,
                 std::optional<std::chrono::milliseconds> reconnect = std::nullopt);
