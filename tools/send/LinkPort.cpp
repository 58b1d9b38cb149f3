#include "LinkPort.h"

#include "SystemPorts.h"

OpenedPort LinkPort::open(const std::optional<QString> &name)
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
    m_error = m_link ? m_link->lastError() : m_error;
    return false;
}

bool LinkPort::reopen()
{
    m_link.reset();
    return openLink();
}
