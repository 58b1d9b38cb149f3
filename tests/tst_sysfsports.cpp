#include "SysfsPorts.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// A small copy of the shape of /sys: class/tty/<name> links to a tty folder under devices/,
// whose `device` link points at the hardware it belongs to.
class SysTree
{
public:
    SysTree()
        : m_root(m_dir.path().toStdString())
    {
        fs::create_directories(classTty());
    }

    fs::path classTty() const { return m_root / "class/tty"; }

    // A tty of the given hardware; `uartType` writes a `type` attribute as serial8250 has.
    void addTty(const std::string &name, const std::string &hardware,
                const char *uartType = nullptr)
    {
        const fs::path ttyDir = m_root / "devices" / hardware / "tty" / name;
        fs::create_directories(ttyDir);
        fs::create_directories(m_root / "devices" / hardware);
        fs::create_symlink(fs::relative(m_root / "devices" / hardware, ttyDir), ttyDir / "device");
        if (uartType)
            std::ofstream(ttyDir / "type") << uartType << "\n";
        fs::create_directory_symlink(fs::relative(ttyDir, classTty()), classTty() / name);
    }

    // A tty with no hardware behind it: virtual consoles, ptmx, legacy ptys.
    void addVirtualTty(const std::string &name)
    {
        const fs::path ttyDir = m_root / "devices/virtual/tty" / name;
        fs::create_directories(ttyDir);
        fs::create_directory_symlink(fs::relative(ttyDir, classTty()), classTty() / name);
    }

private:
    QTemporaryDir m_dir;
    fs::path m_root;
};

} // namespace

class TestSysfsPorts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsRealPortsInDeviceOrder()
    {
        SysTree sys;
        sys.addVirtualTty("tty0");
        sys.addVirtualTty("tty63");
        sys.addVirtualTty("ptmx");
        sys.addVirtualTty("ptyp0");
        sys.addTty("ttyS0", "pnp0/00:05", "4");
        for (int i = 1; i < 32; ++i)
            sys.addTty("ttyS" + std::to_string(i), "platform/serial8250", "0");
        sys.addTty("ttyUSB1", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB1");
        sys.addTty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0");
        sys.addTty("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0");

        QCOMPARE(sysfsPortNames(sys.classTty()), (Names{"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0"}));
    }

    void portsOfOneDeviceComeInNumberOrder()
    {
        SysTree sys;
        for (const char *name : {"ttyS10", "ttyS2", "ttyS1"})
            sys.addTty(name, "platform/serial8250", "4");
        QCOMPARE(sysfsPortNames(sys.classTty()), (Names{"ttyS1", "ttyS2", "ttyS10"}));
    }

    void hubPortsComeInTheirPhysicalOrder()
    {
        SysTree sys;
        sys.addTty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-10/1-10:1.0/ttyUSB0");
        sys.addTty("ttyUSB1", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB1");
        sys.addTty("ttyUSB2", "pci0000:00/0000:00:14.0/usb1/1-1.10/1-1.10:1.0/ttyUSB2");
        sys.addTty("ttyUSB3", "pci0000:00/0000:00:14.0/usb1/1-1.9/1-1.9:1.0/ttyUSB3");
        QCOMPARE(sysfsPortNames(sys.classTty()),
                 (Names{"ttyUSB3", "ttyUSB2", "ttyUSB1", "ttyUSB0"}));
    }

    void noPortsGiveAnEmptyList()
    {
        SysTree sys;
        sys.addVirtualTty("console");
        QCOMPARE(sysfsPortNames(sys.classTty()), Names{});
        QCOMPARE(sysfsPortNames(sys.classTty() / "missing"), Names{});
    }
};

QTEST_GUILESS_MAIN(TestSysfsPorts)
#include "tst_sysfsports.moc"
