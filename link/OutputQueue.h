#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <functional>

// How many bytes the system still holds for the line, or, with `bytes` -1, why it cannot tell.
struct QueueReading
{
    qint64 bytes = -1;
    QString reason; // the system's words, when `bytes` is -1
};
using QueuedBytes = std::function<QueueReading()>;

// How a wait for the line ended: the queue emptied, the deadline passed, or the system failed.
struct QueueWait
{
    enum class Outcome
    {
        Sent,
        Deadline,
        Failed,
    };
    Outcome outcome = Outcome::Sent;
    QString reason;          // Failed: the system's words
    bool queueShown = false; // whether the system ever showed bytes queued meanwhile

    bool sent() const { return outcome == Outcome::Sent; }
};

// Polls `queued` until the output queue is empty or `deadline` passes, napping about as long
// as the queued bytes take on the line. The system calls that drain a port by themselves
// (tcdrain, FlushFileBuffers) block without limit when the line is held up.
QueueWait waitForEmptyQueue(const QueuedBytes &queued, QDeadlineTimer deadline);
