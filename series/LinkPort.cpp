/*
 * Puts a play's writes, unplug checks and reopenings on one serial link, keeping the reason of a
 * failure in `m_error`; reconnect() gives false until reconnectWithin() has set it up.
 */
#include "LinkPort.h"

MadeObject<LinkPort> LinkPort::open(const QString &name)
{
    // The constructor is private, out of reach of std::make_unique.
    std::unique_ptr<LinkPort> port(new LinkPort(name));
    if (!port->openLink())
        return MadeObject<LinkPort>::failure(port->m_error);
    return {std::move(port), {}};
}

bool LinkPort::openLink()
{
    m_link = std::make_unique<TBlockSerial>();
    if (m_link->open(m_name) && m_link->configure())
        return true;
    m_error = m_link->lastError();
    return false;
}

bool LinkPort::write(const QByteArray &message)
{
    if (m_link && m_link->writeBytes(message))
        return true;
    // Without a link there is no newer reason, so the earlier one stays.
    m_error = m_link ? m_link->lastError() : m_error;
    return false;
}

void LinkPort::reconnectWithin(std::chrono::milliseconds within,
                               std::function<bool()> stopRequested, LinkReconnect::Warn warn)
{
    // The adapter's identity is taken here, so the link must already exist.
    if (m_link)
        m_reconnect.emplace(*m_link, within, std::move(stopRequested), std::move(warn));
}

bool LinkPort::lineLost()
{
    if (!m_link || !m_link->lineGone())
        return false;
    m_error = m_link->lastError();
    return true;
}

bool LinkPort::reconnect()
{
    if (!m_link || !m_reconnect)
        return false;
    if (m_reconnect->again(*m_link))
        return true;
    m_error = m_reconnect->failure();
    return false;
}
