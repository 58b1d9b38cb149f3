#include "LinkPort.h"

#include "PortChoice.h"
#include "SerialPortList.h"

namespace {

// The port box's choice: the system's ports and the one the window preselects.
PortChoice systemPortChoice(QString *error)
{
    try {
        return portChoice(ListSerialPorts());
    } catch (const PortListError &failure) {
        *error = QString::fromStdString(failure.what());
        return {};
    }
}

} // namespace

std::vector<std::string> systemPorts(QString *error)
{
    return systemPortChoice(error).entries;
}

std::unique_ptr<LinkPort> LinkPort::open(const std::optional<QString> &name, QString *error)
{
    QString chosen = name.value_or(QString());
    if (!name) {
        const PortChoice ports = systemPortChoice(error);
        if (!error->isEmpty())
            return nullptr;
        if (ports.preselected.empty()) {
            *error = QStringLiteral("This machine lists no serial port; name one with --port.");
            return nullptr;
        }
        chosen = QString::fromStdString(ports.preselected);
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
