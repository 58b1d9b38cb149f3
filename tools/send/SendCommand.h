#pragma once

#include "Play.h"
#include "SentMessage.h"
#include "Series.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// What --play asks for.
struct PlayRequest
{
    QString file; // "-" for standard input
    SeriesOptions series;
    PlayOptions play;
    bool dryRun = false;
};

// One run of rs232-send, as its arguments ask for it: exactly one of these, or a usage error.
struct SendCommand
{
    enum Kind
    {
        Help,        // print `text` on standard output
        Version,     // print `text` on standard output
        List,        // print the serial ports
        Send,        // put `messages` on the line, in order
        Play,        // play `play`
        UsageError,  // nothing is sent; `text` says why
        PortMissing, // a usage error too: a Send or Play that names no --port
    };
    Kind kind = UsageError;
    QString text;
    std::optional<QString> port; // --port; never empty. Send and Play have one
    // --reconnect: how long to wait for the same adapter after an unplug; none: the run ends
    std::optional<std::chrono::milliseconds> reconnect;
    QString journal; // --journal, for Send and Play; empty for none
    QList<SentMessage> messages;
    PlayRequest play;
};

// Reads the arguments (the program's name first), and builds every message before anything is
// sent, so that a bad argument anywhere sends nothing at all.
SendCommand parseSendCommand(const QStringList &arguments);

// The help's description: the examples and the exit statuses, with this system's port names.
QString sendDescription();

// A port name as this system's users know them, for examples: "ttyUSB0", "COM3".
QString examplePortName();
// The exit status of a play that this system's ways of stopping a program stopped, for the help.
QString stoppedPlayStatus();
