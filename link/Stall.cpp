#include "Stall.h"

Stall afterStall(const MessageProgress &progress)
{
    if (progress.handedToSystem == 0)
        return Stall::Withdrawn;
    if (progress.queuedBySystem >= 0) {
        // Without a count of what the system took, the link handed it the whole message: Qt
        // writes a message this short in one piece.
        const qint64 handed = progress.handedToSystem < 0 ? progress.size : progress.handedToSystem;
        return handed - progress.queuedBySystem > 0 ? Stall::Kept : Stall::Withdrawn;
    }
    // A pty passes on at once what it takes, so what it took is on its way to the reader.
    return progress.handedToSystem > 0 ? Stall::Kept : Stall::Unknown;
}
