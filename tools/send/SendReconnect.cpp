/*
 * Reads the --reconnect option and brings a lost link back after an unplug. A LinkReconnect is
 * made while the link is open, and remembers which adapter is behind it; again() is called after a
 * failed write and says whether the link is open for another try. It uses the caller's link by
 * reference, so that has to outlive it.
 */
#include "SendReconnect.h"

#include "Reconnect.h"
#include "Series.h"
#include "TBlockSerial.h"

#include <cstdio>

QCommandLineOption reconnectOption()
{
    return {QStringLiteral("reconnect"),
            QStringLiteral("After an unplug, wait up to DURATION (such as 30s) for the same "
                           "adapter, open it again and go on; steps of a play that came due "
                           "meanwhile are skipped. A different adapter is never opened."),
            QStringLiteral("DURATION")};
}

std::optional<std::chrono::milliseconds> readReconnect(const QCommandLineParser &parser,
                                                       const QCommandLineOption &option,
                                                       QString *usageError)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const std::optional<Microseconds> duration = parseDuration(parser.value(option));
    if (!duration) {
        *usageError = QStringLiteral("--reconnect takes a duration such as 30s or 500ms, from "
                                     "1ms to a day.");
        return std::nullopt;
    }
    // Rounded up, so that a fraction of a millisecond does not shorten the wait: 1500 microseconds
    // become 2 ms.
    return std::chrono::ceil<std::chrono::milliseconds>(*duration);
}

// The identity is taken now, while the adapter is still plugged in; after an unplug there would be
// nothing to compare a returning one with.
LinkReconnect::LinkReconnect(TBlockSerial &link, std::chrono::milliseconds within,
                             std::function<bool()> stopRequested)
    : m_link(link)
    , m_within(within)
    , m_stopRequested(std::move(stopRequested))
    , m_identity(systemAdapterIdentity(link.device().toStdString()))
{
    if (!m_identity.known())
        std::fprintf(stderr,
                     "rs232-send: warning: --reconnect: the adapter of %s cannot be told from "
                     "another, so it is not opened again after an unplug.\n",
                     qPrintable(link.portName()));
}

bool LinkReconnect::again()
{
    m_failure = m_link.lastError();
    // Only a lost line is worth waiting for; other write errors go back to the caller at once,
    // with the link left open.
    if (!m_link.lineGone())
        return false;
    // Kept before closing and reopening, whose own errors could replace the one that cut the write
    // short.
    m_failure = m_link.lastError();
    m_link.close();
    const QString name = m_link.portName();
    const auto start = std::chrono::steady_clock::now();
    ReconnectHooks hooks;
    hooks.open = [this, &name](QString *error) {
        // Opening alone is not enough: a reopened port also needs its line settings before it
        // counts as back.
        if (m_link.open(name) && m_link.configure())
            return true;
        *error = m_link.lastError();
        return false;
    };
    hooks.stopRequested = m_stopRequested;
    const ReconnectResult result = reconnect(name, m_identity, m_within, hooks);
    if (result.outcome != ReconnectOutcome::Reopened) {
        // The reason for giving up is added to the unplug's error, so the message tells both.
        if (!result.reason.isEmpty())
            m_failure += QLatin1Char(' ') + result.reason;
        return false;
    }
    const auto away = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::fprintf(stderr,
                 "rs232-send: warning: %s is open again: the same adapter came back after "
                 "%.1f s.\n",
                 qPrintable(name), static_cast<double>(away.count()) / 1000.0);
    return true;
}
