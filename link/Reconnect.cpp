/*
 * Holds the rule that tells whether an awaited adapter is back, and a blocking loop that applies
 * it until the port opens, is refused for good, or time or the operator ends the wait. Each round
 * asks for a stop, looks, perhaps opens, then checks the clock and pauses.
 */
#include "Reconnect.h"
#include "SystemPorts.h"

#include "ShownText.h"
#include "SystemPort.h"

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Six significant digits without trailing zeros: 1500 ms gives "1.5", 2000 ms gives "2".
QString secondsText(std::chrono::milliseconds time)
{
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'g', 6);
}

} // namespace

AdapterIdentity systemIdentity(const QString &devicePath)
{
    return systemAdapterIdentity(devicePath.toStdString());
}

AdapterLook lookForAdapter(const QString &portName, const AdapterIdentity &awaited,
                           const AdapterIdentifier &identify)
{
    const QString device = systemport::devicePath(portName);
    if (systemport::checkAccess(device).access == systemport::Access::Missing)
        return AdapterLook::Absent;
    const AdapterIdentity there = identify ? identify(device) : systemIdentity(device);
    // Must come before the comparison: an adapter that cannot be told yet would otherwise count as
    // a different one, which ends reconnect() at once.
    if (!there.known())
        return AdapterLook::Unknown;
    return sameAdapter(there, awaited) ? AdapterLook::Same : AdapterLook::Different;
}

QString differentAdapterText(const QString &portName)
{
    return QStringLiteral("A different adapter is on %1 now; it is not opened by itself, and "
                          "nothing is written to it.")
        .arg(shownPath(portName));
}

QString sameAdapterRefusedText(const QString &portName, const QString &reason)
{
    return QStringLiteral("The same adapter came back on %1 but did not open. %2")
        .arg(shownPath(portName), reason);
}

ReconnectResult reconnect(const QString &portName, const AdapterIdentity &identity,
                          std::chrono::milliseconds within, const ReconnectHooks &hooks)
{
    using namespace std::chrono;
    // No look could ever match an unknown identity, so the wait is refused before it starts.
    if (!identity.known())
        return {ReconnectOutcome::Unidentified,
                QStringLiteral("Its adapter cannot be told from another, so it is not opened "
                               "again.")};
    const auto now = hooks.now ? hooks.now : [] {
        return Clock::now();
    };
    const auto pause = hooks.pause ? hooks.pause : [](milliseconds time) {
        std::this_thread::sleep_for(time);
    };
    const Clock::time_point deadline = now() + within;
    int triesLeft = reopenTries;
    for (;;) {
        if (hooks.stopRequested && hooks.stopRequested())
            return {ReconnectOutcome::Stopped, {}};
        // PortKeeper reads the same look for the window and waits on past another adapter,
        // which the operator sees there; a script has no one watching, so it ends (exit 1).
        switch (lookForAdapter(portName, identity, hooks.identify)) {
        case AdapterLook::Absent:
            // A node that vanished starts afresh, and the pause returns to the shorter one.
            triesLeft = reopenTries;
            break;
        case AdapterLook::Unknown:
            break;
        case AdapterLook::Different:
            return {ReconnectOutcome::DifferentAdapter, differentAdapterText(portName)};
        case AdapterLook::Same:
            // The 20th refusal ends the wait, after 19 pauses of up to 100 ms, about two seconds.
            // Unknown looks in between leave the count as it is.
            if (const LinkOpening opening = hooks.open(); opening.ok())
                return {ReconnectOutcome::Reopened, {}};
            else if (--triesLeft == 0)
                return {ReconnectOutcome::OpenRefused,
                        sameAdapterRefusedText(portName, opening.error)};
            break;
        }
        // The clock is read after the look, so even a `within` of zero gets one look and one try
        // to open.
        const Clock::time_point at = now();
        if (at >= deadline)
            return {ReconnectOutcome::TimedOut,
                    QStringLiteral("It did not come back within %1 s.").arg(secondsText(within))};
        // 50 ms between looks, 100 ms once an open was refused, but no longer than the time left:
        // with 30 ms to go it pauses 30 ms. Rounding up keeps a remainder under 1 ms from becoming
        // a pause of zero.
        pause(std::min(triesLeft < reopenTries ? reopenPause : reconnectLook,
                       ceil<milliseconds>(deadline - at)));
    }
}
