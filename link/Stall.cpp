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

QString stallReport(Stall stall, qint64 unconfirmed)
{
    QString report;
    switch (stall) {
    case Stall::Withdrawn:
        report = QStringLiteral("Nothing of this message was sent.");
        break;
    case Stall::Unknown:
        report = QStringLiteral("This message was withdrawn, but the system shows no queue for "
                                "the port, so part of it may have gone out.");
        break;
    case Stall::Kept:
        report = QStringLiteral("This message has begun: it is kept whole and goes out when the "
                                "device takes data again, before the next one.");
        break;
    }
    if (unconfirmed > 0)
        report += QStringLiteral(" The %1 sends before it went to a port that shows no queue, "
                                 "such as a pseudo-terminal: they may not have reached the device "
                                 "yet.")
                      .arg(unconfirmed);
    return report;
}
