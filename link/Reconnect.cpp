#include "Reconnect.h"
#include "SystemPorts.h"

#include "ShownText.h"
#include "SystemPort.h"

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QString secondsText(std::chrono::milliseconds time)
{
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'g', 6);
}

} // namespace

ReconnectResult reconnect(const QString &portName, const AdapterIdentity &identity,
                          std::chrono::milliseconds within, const ReconnectHooks &hooks)
{
    using namespace std::chrono;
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
    const auto identify = hooks.identify ? hooks.identify : [](const QString &devicePath) {
        return systemAdapterIdentity(devicePath.toStdString());
    };
    const Clock::time_point deadline = now() + within;
    int triesLeft = reopenTries;
    QString refusal;
    for (;;) {
        if (hooks.stopRequested && hooks.stopRequested())
            return {ReconnectOutcome::Stopped, {}};
        const QString device = systemport::devicePath(portName);
        if (systemport::checkAccess(device).access == systemport::Access::Missing) {
            triesLeft = reopenTries;
        } else if (const AdapterIdentity there = identify(device); sameAdapter(there, identity)) {
            const LinkOpening opening = hooks.open();
            if (opening.opened())
                return {ReconnectOutcome::Reopened, {}};
            refusal = opening.error;
            if (--triesLeft == 0)
                return {
                    ReconnectOutcome::OpenRefused,
                    QStringLiteral("The same adapter came back but did not open: %1").arg(refusal)};
        } else if (there.known()) {
            return {ReconnectOutcome::DifferentAdapter,
                    QStringLiteral("A different adapter is on %1 now; nothing was written to it.")
                        .arg(shownPath(portName))};
        }
        const Clock::time_point at = now();
        if (at >= deadline)
            return {ReconnectOutcome::TimedOut,
                    QStringLiteral("It did not come back within %1 s.").arg(secondsText(within))};
        pause(std::min(triesLeft < reopenTries ? reopenPause : reconnectLook,
                       ceil<milliseconds>(deadline - at)));
    }
}
