#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <functional>

// Reads how many bytes the system still holds for the line: 0 or more, or -1 with `reason`
// set when the system cannot tell.
using QueuedBytes = std::function<qint64(QString *reason)>;

// Polls `queued` until the output queue is empty or `deadline` passes, napping about as long
// as the queued bytes take on the line. False at the deadline with `reason` empty, or on a
// failure of `queued` with its reason. The system calls that drain a port by themselves
// (tcdrain, FlushFileBuffers) block without limit when the line is held up.
bool waitForEmptyQueue(const QueuedBytes &queued, QDeadlineTimer deadline, QString *reason);
