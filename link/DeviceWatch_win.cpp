#include "DeviceWatch.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

#include <dbt.h>

// Windows tells every top-level window when a port arrives or goes, by its name ("COM5"),
// without being asked; the window's messages pass through this filter.
struct DeviceWatch::System : QAbstractNativeEventFilter
{
    DeviceWatch *owner = nullptr;
    QString port; // in capitals, without "\\.\"; empty when nothing is watched
    bool gone = false;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const auto *msg = static_cast<const MSG *>(message);
        if (port.isEmpty() || eventType != "windows_generic_MSG" ||
            msg->message != WM_DEVICECHANGE ||
            (msg->wParam != DBT_DEVICEARRIVAL && msg->wParam != DBT_DEVICEREMOVECOMPLETE))
            return false;
        const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(msg->lParam);
        if (!header || header->dbch_devicetype != DBT_DEVTYP_PORT)
            return false;
        const auto *broadcast = reinterpret_cast<const DEV_BROADCAST_PORT_W *>(header);
        if (QString::fromWCharArray(broadcast->dbcp_name).toUpper() != port)
            return false;
        if (msg->wParam == DBT_DEVICEARRIVAL) {
            Q_EMIT owner->nameChanged();
        } else if (!gone) {
            // Each of the program's top-level windows gets the broadcast.
            gone = true;
            Q_EMIT owner->deviceGone();
        }
        return false;
    }
};

DeviceWatch::DeviceWatch(QObject *parent)
    : QObject(parent)
    , m_system(std::make_unique<System>())
{
    m_system->owner = this;
    QCoreApplication::instance()->installNativeEventFilter(m_system.get());
}

DeviceWatch::~DeviceWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_system.get());
}

void DeviceWatch::watch(const QString &, const QString &devicePath)
{
    QString port = devicePath.toUpper();
    if (port.startsWith(QLatin1String("\\\\.\\")))
        port.remove(0, 4);
    m_system->port = port;
    m_system->gone = false;
}

void DeviceWatch::stop()
{
    m_system->port.clear();
}
