// The friendly names that Windows keeps for its serial devices, read through SetupAPI from a
// device of the Ports class that the suite registers in Wine's registry and removes again.
#include "PortDescription.h"
#include "SystemPorts.h"

#include <QTest>

#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <string>

using Names = std::vector<std::string>;

namespace {

// A Ports-class device as a USB adapter's driver leaves it: a friendly name, and the port name
// in its hardware key.
class RegisteredPort
{
public:
    RegisteredPort(const wchar_t *portName, const std::wstring &friendlyName)
        : m_devices(SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr))
    {
        m_device.cbSize = sizeof m_device;
        m_registered =
            m_devices != INVALID_HANDLE_VALUE &&
            SetupDiCreateDeviceInfoW(m_devices, L"PORTS", &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                     DICD_GENERATE_ID, &m_device) &&
            setProperty(SPDRP_FRIENDLYNAME, friendlyName) &&
            setProperty(SPDRP_HARDWAREID, std::wstring(L"rs232-test") + L'\0') &&
            SetupDiRegisterDeviceInfo(m_devices, &m_device, 0, nullptr, nullptr, nullptr) &&
            setPortName(portName);
    }
    ~RegisteredPort()
    {
        if (m_devices == INVALID_HANDLE_VALUE)
            return;
        SetupDiRemoveDevice(m_devices, &m_device);
        SetupDiDestroyDeviceInfoList(m_devices);
    }
    RegisteredPort(const RegisteredPort &) = delete;
    RegisteredPort &operator=(const RegisteredPort &) = delete;

    bool registered() const { return m_registered; }
    DWORD error() const { return m_error; }

private:
    bool setProperty(DWORD property, const std::wstring &text)
    {
        return keep(SetupDiSetDeviceRegistryPropertyW(
            m_devices, &m_device, property, reinterpret_cast<const BYTE *>(text.c_str()),
            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    }
    bool setPortName(const wchar_t *name)
    {
        HKEY key = SetupDiCreateDevRegKeyW(m_devices, &m_device, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                           nullptr, nullptr);
        if (!keep(key != INVALID_HANDLE_VALUE))
            return false;
        const LONG result =
            RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE *>(name),
                           static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        if (result != ERROR_SUCCESS)
            m_error = static_cast<DWORD>(result);
        return result == ERROR_SUCCESS;
    }
    bool keep(bool ok)
    {
        if (!ok)
            m_error = GetLastError();
        return ok;
    }

    HDEVINFO m_devices;
    SP_DEVINFO_DATA m_device{};
    bool m_registered = false;
    DWORD m_error = 0;
};

} // namespace

class TestPortDescriptionsWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void friendlyNameDescribesItsPort()
    {
        const RegisteredPort adapter(L"COM42", L"USB Serial Port (COM42)");
        QVERIFY2(adapter.registered(),
                 qPrintable(QString("SetupAPI error %1").arg(adapter.error())));
        // Port names are not case-sensitive on Windows; a port with no device says nothing.
        QCOMPARE(systemPortDescriptions({"COM42", "com42", "COM43"}),
                 (Names{"USB Serial Port (COM42)", "USB Serial Port (COM42)", ""}));
    }

    void noDeviceNoDescription()
    {
        QCOMPARE(systemPortDescriptions({"COM42"}), Names{""});
        QCOMPARE(systemPortDescriptions({}), Names{});
    }
};

QTEST_GUILESS_MAIN(TestPortDescriptionsWindows)
#include "tst_portdescriptions_win.moc"
