#include "LinkPort.h"

#include "SystemPorts.h"

std::vector<std::string> systemPorts(QString *error)
{
    const PortNames ports = systemPortNames();
    if (!ports.ok())
        *error = QString::fromStdString(portListFailureText(*ports.failure));
    return ports.names;
}

std::unique_ptr<LinkPort> LinkPort::open(const std::optional<QString> &name, QString *error)
{
    QString chosen = name.value_or(QString());
    if (!name) {
        // The window's choice: the first port the system lists.
        const std::vector<std::string> ports = systemPorts(error);
        if (!error->isEmpty())
            return nullptr;
        if (ports.empty() || ports.front().empty()) {
            *error = QStringLiteral("This machine lists no serial port; name one with --port.");
            return nullptr;
        }
        chosen = QString::fromStdString(ports.front());
    }
    std::unique_ptr<LinkPort> port(new LinkPort(chosen));
    if (!port->openLink()) {
        *error = port->m_error;
        return nullptr;
    }
    return port;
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
