/*
 * Notes which adapter is behind an open link and, once that is gone, closes the link and has
 * reconnect() try to open the same name again. The identity is taken in the constructor, while the
 * adapter is still there to be asked.
 */
#include "LinkReconnect.h"
#include "SystemPorts.h"

#include "Reconnect.h"
#include "ShownText.h"
#include "TBlockSerial.h"

LinkReconnect::LinkReconnect(const TBlockSerial &link, std::chrono::milliseconds within,
                             std::function<bool()> stopRequested, Warn warn)
    : m_within(within)
    , m_stopRequested(std::move(stopRequested))
    , m_warn(std::move(warn))
    , m_identity(systemAdapterIdentity(link.device().toStdString()))
{
    if (!m_identity.known())
        m_warn(QStringLiteral("--reconnect: the adapter of %1 cannot be "
                              "told from another, so it is not opened again after an unplug.")
                   .arg(shownPath(link.portName())));
}

bool LinkReconnect::again(TBlockSerial &link)
{
    // Set first, so that failure() has a reason even when the line is not gone.
    m_failure = link.lastError();
    if (!link.lineGone())
        return false;
    m_failure = link.lastError();
    // Held, the dead port would keep its name from the adapter plugged in again.
    link.close();
    const QString name = link.portName();
    const auto start = std::chrono::steady_clock::now();
    ReconnectHooks hooks;
    // The hook refers to `link` and the local `name`, so it must not outlive this call. A port
    // that opens but cannot be configured counts as not opened.
    hooks.open = [&link, &name] {
        if (link.open(name) && link.configure())
            return LinkOpening{link.device(), {}};
        return LinkOpening::failure(link.lastError());
    };
    hooks.stopRequested = m_stopRequested;
    const ReconnectResult result = reconnect(name, m_identity, m_within, hooks);
    if (result.outcome != ReconnectOutcome::Reopened) {
        // The reason follows the link's own failure, which stands alone when there is none.
        if (!result.reason.isEmpty())
            m_failure += QLatin1Char(' ') + result.reason;
        return false;
    }
    // Measured from after the close, on a clock that time changes do not move; 2340 ms is told as
    // 2.3 s.
    const auto away = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    m_warn(QStringLiteral("%1 is open again: the same adapter came back after %2 s.")
               .arg(name)
               .arg(static_cast<double>(away.count()) / 1000.0, 0, 'f', 1));
    return true;
}
