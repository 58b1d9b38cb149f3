/*
 * Carries a play's messages over a TBlockSerial link, keeping the reason for the latest failure in
 * m_error for the caller to read. An opened object already has a configured link, and reconnecting
 * works only after reconnectWithin() has set its terms.
 */
#include "LinkPort.h"

#include "SystemPorts.h"

OpenedLink LinkPort::open(const std::optional<QString> &name)
{
    QString chosen = name.value_or(QString());
    if (!name) {
        // The window's choice: the first port the system lists.
        const PortNames ports = systemPortNames();
        if (!ports.ok())
            return {nullptr, QString::fromStdString(portListFailureText(*ports.failure))};
        if (ports.names.empty() || ports.names.front().empty())
            return {nullptr,
                    QStringLiteral("This machine lists no serial port; name one with --port.")};
        chosen = QString::fromStdString(ports.names.front());
    }
    std::unique_ptr<LinkPort> port(new LinkPort(chosen));
    // The reason is copied into the result here because the port itself is destroyed on return.
    if (!port->openLink())
        return {nullptr, port->m_error};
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
    // Without a link there is nothing newer to ask, so the earlier reason stays.
    m_error = m_link ? m_link->lastError() : m_error;
    return false;
}

bool LinkPort::reopen()
{
    // The old link is let go before the same name is opened again, so the two never hold the port
    // at once.
    m_link.reset();
    return openLink();
}

void LinkPort::reconnectWithin(std::chrono::milliseconds within,
                               std::function<bool()> stopRequested)
{
    if (m_link)
        m_reconnect.emplace(*m_link, within, std::move(stopRequested));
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
