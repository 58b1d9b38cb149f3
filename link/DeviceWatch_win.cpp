#include "DeviceWatch.h"

#include "SystemPort.h"

#include <windows.h>

#include <dbt.h>

namespace {

// The class of the watch's own window; the tests find it by this name.
const wchar_t windowClass[] = L"RS232TesterDeviceWatch";

} // namespace

// Windows tells every top-level window, shown or not, when a port arrives or goes, by its
// name ("COM5"), without being asked. The watch keeps a hidden window of its own for that,
// so that it hears it whatever Qt's platform is; Qt's event loop delivers its messages.
struct DeviceWatch::System
{
    DeviceWatch *owner = nullptr;
    HWND window = nullptr;
    QString port; // in capitals, without "\\.\"; empty when nothing is watched
    bool gone = false;

    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto *system = reinterpret_cast<System *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message != WM_DEVICECHANGE || !system)
            return DefWindowProcW(window, message, wParam, lParam);
        system->changed(wParam, reinterpret_cast<const DEV_BROADCAST_HDR *>(lParam));
        return TRUE;
    }

    void changed(WPARAM change, const DEV_BROADCAST_HDR *header)
    {
        if (port.isEmpty() || (change != DBT_DEVICEARRIVAL && change != DBT_DEVICEREMOVECOMPLETE) ||
            !header || header->dbch_devicetype != DBT_DEVTYP_PORT)
            return;
        const auto *broadcast = reinterpret_cast<const DEV_BROADCAST_PORT_W *>(header);
        if (QString::fromWCharArray(broadcast->dbcp_name).toUpper() != port)
            return;
        if (change == DBT_DEVICEARRIVAL) {
            Q_EMIT owner->nameChanged();
        } else if (!gone) {
            gone = true;
            Q_EMIT owner->deviceGone();
        }
    }
};

DeviceWatch::DeviceWatch(QObject *parent)
    : QObject(parent)
    , m_system(std::make_unique<System>())
{
    m_system->owner = this;
    WNDCLASSW type{};
    type.lpfnWndProc = &System::receive;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = windowClass;
    RegisterClassW(&type); // fails harmlessly when an earlier watch registered it
    // Where there is no desktop to make a top-level window on (Wine without a display, where
    // the tests run), a message-only window hears what is sent to it, but no broadcast.
    for (HWND owner : {HWND(nullptr), HWND_MESSAGE}) {
        m_system->window = CreateWindowExW(0, windowClass, L"", 0, 0, 0, 0, 0, owner, nullptr,
                                           type.hInstance, nullptr);
        if (m_system->window)
            break;
    }
    if (m_system->window)
        SetWindowLongPtrW(m_system->window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(m_system.get()));
}

DeviceWatch::~DeviceWatch()
{
    if (m_system->window)
        DestroyWindow(m_system->window);
}

void DeviceWatch::watch(const QString &, const QString &devicePath)
{
    m_system->port = systemport::shownName(devicePath).toUpper();
    m_system->gone = false;
}

void DeviceWatch::stop()
{
    m_system->port.clear();
}
