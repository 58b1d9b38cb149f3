#pragma once

#include <QString>

// How far a message got when its write deadline passed, as the link and the system can tell.
struct MessageProgress
{
    qint64 size = 0;
    // Bytes the system has taken from the link; -1 where the link cannot tell (Windows, where a
    // pending write stays counted as the link's until it completes).
    qint64 handedToSystem = -1;
    // Bytes the system still holds for the line; -1 where it shows no queue: a pty, or a
    // Windows port that counts no pending write (Wine over a pty).
    qint64 queuedBySystem = -1;
};

// What the link does with a message that the deadline caught (see TBlockSerial::writeBytes).
enum class Stall
{
    Withdrawn, // nothing of it has reached the line: all of it is discarded, the link's copy and
               // the system's queue, which then holds only this message
    Kept,      // it has begun on the line, or a pty has taken part of it: nothing is discarded,
               // and the rest goes out when the device takes data again
    Unknown,   // the system shows neither: it is withdrawn, but part of it may have gone out
};

Stall afterStall(const MessageProgress &progress);

// What became of the message, and of `unconfirmed` earlier sends that the system took without
// showing them queued (a pty), in words for the operator.
QString stallReport(Stall stall, qint64 unconfirmed);
