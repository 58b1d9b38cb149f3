/*
 * Checks how serial ports are listed, ordered, described and identified, using throwaway directory
 * trees shaped like /sys as well as the running system. SysTree builds such a tree from real
 * folders, attribute files and symbolic links, and Adapter plugs a USB serial adapter into it.
 * Tests pass the tree's class/tty folder, and its by-id folder where descriptions need it, to the
 * sysfs readers and compare the results with literal names or texts. Cases about replugging first
 * move the old hardware aside, because the new one takes over its name and sometimes its path. The
 * trees share no state between tests, while the system identity test depends on the devices of the
 * machine it runs on.
 */
#include "AdapterIdentity.h"
#include "DeviceOrder_linux.h"
#include "PortListFailure.h"
#include "SysfsDescriptions_linux.h"
#include "SysfsIdentity_linux.h"
#include "SysfsPorts_linux.h"
#include "SystemPorts.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <pty.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// A small copy of the shape of /sys: class/tty/<name> links to a tty folder under devices/,
// whose `device` link points at the hardware it belongs to.
class SysTree
{
public:
    // Takes the root from m_dir, so m_dir has to be declared, and thereby constructed, before
    // m_root. The class folder is made at once because addTty and addVirtualTty put links into it
    // without creating it.
    SysTree()
        : m_root(m_dir.path().toStdString())
    {
        fs::create_directories(classTty());
    }

    fs::path classTty() const { return m_root / "class/tty"; }

    // class/tty becomes a link that leads back to itself, as a broken tree may have it.
    void breakClassTty()
    {
        // The real folder is renamed, not deleted, so its name is free for the link. Link targets
        // resolve from the folder that holds the link: tty leads to tty.loop and tty.loop back to
        // tty, so following either one ends in the system's error for too many symbolic links.
        fs::rename(classTty(), m_root / "class/tty.old");
        fs::create_directory_symlink("tty.loop", classTty());
        fs::create_directory_symlink("tty", m_root / "class/tty.loop");
    }

    // A tty of the given hardware; `uartType` writes a `type` attribute as serial8250 has.
    void addTty(const std::string &name, const std::string &hardware,
                const char *uartType = nullptr)
    {
        // For ttyS0 on pnp0/00:05 this is devices/pnp0/00:05/tty/ttyS0. The tty's name is part of
        // its folder, so several ttys can share one piece of hardware and still have their own
        // `device` link and `type` file.
        const fs::path ttyDir = m_root / "devices" / hardware / "tty" / name;
        fs::create_directories(ttyDir);
        fs::create_directories(m_root / "devices" / hardware);
        // The relative target climbs from the tty folder to its hardware, here "../..", and so
        // still holds after remove() moves the whole hardware folder. Creating a link that already
        // exists throws, so a name has to be removed before it is added again.
        fs::create_symlink(fs::relative(m_root / "devices" / hardware, ttyDir), ttyDir / "device");
        // Without a type no file is written at all, which is how the USB ttys in these tests
        // appear. A reader has to tell a missing attribute from one that says "0".
        if (uartType)
            std::ofstream(ttyDir / "type") << uartType << "\n";
        // The link is what makes the tty visible in the class folder. Its target is relative as
        // well, such as "../../devices/pnp0/00:05/tty/ttyS0", and both ends must exist by now for
        // the path between them to be worked out reliably.
        fs::create_directory_symlink(fs::relative(ttyDir, classTty()), classTty() / name);
    }

    // An attribute of the hardware at `hardware`, as the kernel writes it: one line.
    void setAttribute(const std::string &hardware, const char *name, const std::string &value)
    {
        // Opening the stream creates the file but not its folder, and a failed open goes
        // unnoticed. The hardware must therefore already exist, usually through addTty, which
        // creates the parent folders too.
        std::ofstream(m_root / "devices" / hardware / name) << value << "\n";
    }

    // A link of the hardware at `hardware`, such as its `driver` or `subsystem`, to a folder
    // under the tree's root ("bus/usb-serial/drivers/ftdi_sio").
    void linkHardware(const std::string &hardware, const char *name, const std::string &target)
    {
        const fs::path folder = m_root / "devices" / hardware;
        // The target is created first so that the link does not dangle. The last component of the
        // target carries the information: a driver link to bus/pnp/drivers/serial names the driver
        // "serial".
        fs::create_directories(m_root / target);
        fs::create_directory_symlink(fs::relative(m_root / target, folder), folder / name);
    }

    // A udev stable name, linked as udev links it: relative, to the tty under /dev.
    void addStableName(const std::string &name, const std::string &tty)
    {
        fs::create_directories(byId());
        // From dev/serial/by-id the two steps up lead to dev, giving dev/ttyUSB0 for ttyUSB0. No
        // such node is created in the tree, so the link dangles and a reader cannot count on its
        // target existing.
        fs::create_symlink("../../" + tty, byId() / name);
    }

    fs::path byId() const { return m_root / "dev/serial/by-id"; }

    // Unplugs what is at `hardware`: its folder goes, with every tty under it. It is moved
    // aside rather than deleted, since sysfs never hands a gone folder's inode number to the
    // next one and a disk's file system might.
    void remove(const std::string &hardware, const std::string &name)
    {
        // The counter gives each unplugged folder its own destination. With a fixed one, the
        // second removal would try to rename onto a folder that still has contents, and fail.
        const fs::path aside = m_root / "unplugged" / std::to_string(m_unplugged++);
        fs::create_directories(aside.parent_path());
        fs::rename(m_root / "devices" / hardware, aside);
        // This deletes the link itself and nothing behind it. Just the one name goes: other ttys
        // of the same hardware would keep dangling class links, and a stable name under by-id
        // stays until the test deletes it.
        fs::remove(classTty() / name);
    }

    // A tty with no hardware behind it: virtual consoles, ptmx, legacy ptys.
    void addVirtualTty(const std::string &name)
    {
        // Unlike addTty this makes no `device` link, and that absence is what marks the tty as
        // having no hardware.
        const fs::path ttyDir = m_root / "devices/virtual/tty" / name;
        fs::create_directories(ttyDir);
        fs::create_directory_symlink(fs::relative(ttyDir, classTty()), classTty() / name);
    }

private:
    // Deletes the tree when the test ends, including on an early return from a failed check. It
    // must stay above m_root, whose initial value comes from its path.
    QTemporaryDir m_dir;
    fs::path m_root;
    int m_unplugged = 0;
};

// An FTDI-like adapter on the hub port `socket` as ttyUSB0: its USB device, interface 0 and
// the usb-serial port `port` of it.
struct Adapter
{
    // The order of these four fields matters: identityTellsAdaptersApart fills them by position as
    // socket, product, serial and port. All are strings, so a swapped pair would still compile.
    std::string socket = "1-1";
    std::string product = "6001";
    std::string serial = "A1";
    std::string port = "0";

    // The path relative to devices/, as the SysTree methods expect it. It is also what remove()
    // needs to take away the whole adapter, interface and tty included.
    std::string usb() const { return "pci0000:00/0000:00:14.0/usb1/" + socket; }

    void plugInto(SysTree &sys) const
    {
        // For socket 1-1 this ends in usb1/1-1/1-1:1.0, the USB naming for configuration 1,
        // interface 0 of the device at 1-1.
        const std::string interface = usb() + "/" + socket + ":1.0";
        // This has to come first, since it creates the device, interface and port folders that the
        // attributes below are written into. The name is fixed, so a tree can hold one such
        // adapter at a time.
        sys.addTty("ttyUSB0", interface + "/ttyUSB0");
        sys.setAttribute(usb(), "idVendor", "0403");
        sys.setAttribute(usb(), "idProduct", product);
        // An adapter without a serial number gets no `serial` file, rather than a file with a
        // blank line.
        if (!serial.empty())
            sys.setAttribute(usb(), "serial", serial);
        sys.setAttribute(interface, "bInterfaceNumber", "00");
        sys.setAttribute(interface + "/ttyUSB0", "port_number", port);
    }
};

// What a port box shows on its first drop-down: a describer that knows nothing yet.
Names describeOnce(const SysTree &sys, const Names &names)
{
    // The new describer rules out anything remembered from an earlier call. The test for replugged
    // adapters keeps one describer across calls instead.
    return SysfsDescriber(sys.classTty(), sys.byId()).describe(names);
}

} // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in _data supplies
// the rows for the slot of the same name without that ending.
class TestSysfsPorts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portListFailureTexts_data()
    {
        using Code = PortListFailure::Code;
        // The code travels as an int, which needs no registration with Qt's type system, and the
        // test casts it back to the enumeration.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        const QString lead = "The serial port list cannot be read: ";
        QTest::newRow("sysfs") << int(Code::Unreadable) << "/sys/class/tty"
                               << "Too many levels of symbolic links"
                               << lead + "/sys/class/tty: Too many levels of symbolic links.";
        QTest::newRow("registry key") << int(Code::Unreadable) << ""
                                      << "Access is denied." << lead + "Access is denied.";
        // The name of the registry value arrives in `where`, and the text puts it in quotation
        // marks. For Unreadable the same field stands unquoted before the reason.
        QTest::newRow("value data") << int(Code::ValueUnreadable) << "\\Device\\Serial0"
                                    << ""
                                    << lead + "the data of registry value \"\\Device\\Serial0\" "
                                              "cannot be read.";
        QTest::newRow("not text") << int(Code::ValueNotText) << "x"
                                  << "" << lead + "registry value \"x\" is not text.";
    }
    void portListFailureTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        const PortListFailure failure{PortListFailure::Code(code), where.toStdString(),
                                      reason.toStdString()};
        QCOMPARE(QString::fromStdString(portListFailureText(failure)), text);
    }

    void listsRealPortsInDeviceOrder()
    {
        SysTree sys;
        sys.addVirtualTty("tty0");
        sys.addVirtualTty("tty63");
        sys.addVirtualTty("ptmx");
        sys.addVirtualTty("ptyp0");
        sys.addTty("ttyS0", "pnp0/00:05", "4");
        // These 31 ports share one device and report type 0, the kernel's mark for a port where no
        // UART was found. They have a `device` link like the real ones, so the type alone keeps
        // them off the list.
        for (int i = 1; i < 32; ++i)
            sys.addTty("ttyS" + std::to_string(i), "platform/serial8250", "0");
        // ttyUSB1 is added before ttyUSB0, so a list in order of creation would fail. Sockets 1-1,
        // 1-2 and 1-3 set the expected order, and ttyS0 comes last because pci sorts before pnp.
        sys.addTty("ttyUSB1", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB1");
        sys.addTty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0");
        sys.addTty("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0");

        QCOMPARE(sysfsPortNames(sys.classTty()).names,
                 (Names{"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0"}));
    }

    void portsOfOneDeviceComeInNumberOrder()
    {
        SysTree sys;
        // With equal device paths the name decides. Compared as plain text, ttyS10 would come
        // between ttyS1 and ttyS2.
        for (const char *name : {"ttyS10", "ttyS2", "ttyS1"})
            sys.addTty(name, "platform/serial8250", "4");
        QCOMPARE(sysfsPortNames(sys.classTty()).names, (Names{"ttyS1", "ttyS2", "ttyS10"}));
    }

    void hubPortsComeInTheirPhysicalOrder()
    {
        SysTree sys;
        // The tty numbers run exactly against the expected order, so sorting by name fails here.
        // By socket the order is 1-1.9, 1-1.10, 1-2, 1-10: each number counts as a whole, and 9
        // comes before 10 although "1" sorts before "9" as text.
        sys.addTty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-10/1-10:1.0/ttyUSB0");
        sys.addTty("ttyUSB1", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB1");
        sys.addTty("ttyUSB2", "pci0000:00/0000:00:14.0/usb1/1-1.10/1-1.10:1.0/ttyUSB2");
        sys.addTty("ttyUSB3", "pci0000:00/0000:00:14.0/usb1/1-1.9/1-1.9:1.0/ttyUSB3");
        QCOMPARE(sysfsPortNames(sys.classTty()).names,
                 (Names{"ttyUSB3", "ttyUSB2", "ttyUSB1", "ttyUSB0"}));
    }

    void kernelDeviceOrder_data()
    {
        // Each row holds one pair, and the test compares it in both directions. The rows mix
        // decimal and hexadecimal numbers, so a change that repairs one kind can easily break the
        // other.
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("later");
        // Device links and names as real machines have them.
        QTest::newRow("the USB controller at 00:14.0 before the chipset UART at 00:1e.0")
            << "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0"
            << "pci0000:00/0000:00:1e.0/dw-apb-uart.0";
        // PCI device numbers are hexadecimal. Reading just the decimal digits would take 1e as 1
        // and put it before 16, while the right values are 0x16 = 22 and 0x1e = 30.
        QTest::newRow("AMT serial-over-LAN at 00:16.3 before 00:1e.0") << "pci0000:00/0000:00:16.3"
                                                                       << "pci0000:00/0000:00:1e.0";
        QTest::newRow("00:1e.0 before 00:1f.0") << "pci0000:00/0000:00:1e.0"
                                                << "pci0000:00/0000:00:1f.0";
        // The path parts are compared from the left, so 1c.0 against 1c.4 already settles this
        // pair before the bus numbers are reached.
        QTest::newRow("a card on bus 09 before one on bus 0a")
            << "pci0000:00/0000:00:1c.0/0000:09:00.0"
            << "pci0000:00/0000:00:1c.4/0000:0a:00.0";
        QTest::newRow("PCI domain 0000 before 000a") << "pci0000:00/0000:00:14.0"
                                                     << "pci000a:00/000a:00:02.0";
        // Here the first part itself differs. A decimal reading would take 0a as 0 and put it
        // before 09.
        QTest::newRow("PCI root bus 09 before 0a") << "pci0000:09/0000:09:00.0"
                                                   << "pci0000:0a/0000:0a:00.0";
        QTest::newRow("function 00:14.0 before 00:14.2") << "pci0000:00/0000:00:14.0/usb1/1-1"
                                                         << "pci0000:00/0000:00:14.2/usb3/3-1";
        QTest::newRow("a hub's port 1-1.2 before 1-1.10")
            << "pci0000:00/0000:00:14.0/usb1/1-1/1-1.2/1-1.2:1.0/ttyUSB1"
            << "pci0000:00/0000:00:14.0/usb1/1-1/1-1.10/1-1.10:1.0/ttyUSB0";
        // USB port numbers are decimal, so 2 comes before 10, which plain text comparison would
        // turn round.
        QTest::newRow("port 1-2 before 1-10") << "pci0000:00/0000:00:14.0/usb1/1-2"
                                              << "pci0000:00/0000:00:14.0/usb1/1-10";
        QTest::newRow("interface 1.2 before 1.10") << "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.2"
                                                   << "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.10";
        QTest::newRow("usb2 before usb10") << "pci0000:00/0000:00:14.0/usb2"
                                           << "pci0000:00/0000:00:14.0/usb10";
        QTest::newRow("PNP 00:09 before 00:0a") << "pnp0/00:09"
                                                << "pnp0/00:0a";
        QTest::newRow("PNP protocol 09 before 0a") << "pnp0/09:00"
                                                   << "pnp0/0a:00";
        // The number after the last dot is decimal, although the 00:05 before it is a hexadecimal
        // PNP address. Both readings are needed within one name.
        QTest::newRow("serial-base port 00:05:0.2 before 00:05:0.10")
            << "pnp0/00:05/00:05:0/00:05:0.2"
            << "pnp0/00:05/00:05:0/00:05:0.10";
        QTest::newRow("ACPI instance PNP0501:09 before PNP0501:0a") << "platform/PNP0501:09"
                                                                    << "platform/PNP0501:0a";
        QTest::newRow("device tree 3f201000.serial before fe201000.serial")
            << "platform/soc/3f201000.serial"
            << "platform/soc/fe201000.serial";
        // Eight digits with no letter among them still have to be read as hexadecimal. Taken as
        // decimal runs, 10000000 would be compared with the 7 of 7e201000 and come out larger.
        QTest::newRow("device tree 10000000.serial before 7e201000.serial")
            << "platform/soc/10000000.serial"
            << "platform/soc/7e201000.serial";
        QTest::newRow("serial8250.4 before serial8250.10") << "platform/serial8250.4"
                                                           << "platform/serial8250.10";
        QTest::newRow("ttyS2 before ttyS10") << "ttyS2"
                                             << "ttyS10";
        QTest::newRow("ttyUSB9 before ttyUSB10") << "ttyUSB9"
                                                 << "ttyUSB10";
        // Where the names differ in a letter the alphabet decides, A before S, whatever number
        // follows.
        QTest::newRow("ttyACM0 before ttyS0") << "ttyACM0"
                                              << "ttyS0";
        QTest::newRow("a digit before a letter: ttyS1 before ttySC0") << "ttyS1"
                                                                      << "ttySC0";
    }
    void kernelDeviceOrder()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, later);
        QVERIFY(deviceOrderLess(earlier.toStdString(), later.toStdString()));
        // The reversed and the equal comparison must both be false. Standard sorting algorithms
        // require this of a comparison, and one that answered true for equal items could make them
        // misbehave.
        QVERIFY(!deviceOrderLess(later.toStdString(), earlier.toStdString()));
        QVERIFY(!deviceOrderLess(earlier.toStdString(), earlier.toStdString()));
    }

    void aMachineWithAUsbAdapterAndAChipsetUartPreselectsTheAdapter()
    {
        SysTree sys;
        // The UART is added first and has a valid type, so both ports are listed and the adapter
        // leads purely through its address, 14.0 before 1e.0.
        sys.addTty("ttyS4", "pci0000:00/0000:00:1e.0", "4");
        sys.addTty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
        QCOMPARE(sysfsPortNames(sys.classTty()).names, (Names{"ttyUSB0", "ttyS4"}));
    }

    void anUnreadableClassFolderIsReportedWithTheSystemsReason()
    {
        SysTree sys;
        sys.addTty("ttyS0", "pnp0/00:05", "4");
        // Listing the intact tree first shows that the port was readable, so the empty list below
        // comes from the broken link and not from a badly built tree.
        QCOMPARE(sysfsPortNames(sys.classTty()).names, Names{"ttyS0"});
        sys.breakClassTty();
        const PortNames ports = sysfsPortNames(sys.classTty());
        QCOMPARE(ports.names, Names{});
        // A failed QVERIFY leaves the test function, so the failure is not dereferenced below when
        // there is none.
        QVERIFY(ports.failure);
        QVERIFY(*ports.failure ==
                (PortListFailure{PortListFailure::Code::Unreadable, sys.classTty().string(),
                                 "Too many levels of symbolic links"}));
    }

    void eachListedPortSaysWhatItIs()
    {
        SysTree sys;
        const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-1";
        sys.addTty("ttyUSB0", usb + "/1-1:1.0/ttyUSB0");
        sys.setAttribute(usb, "manufacturer", "FTDI");
        sys.setAttribute(usb, "product", "FT232R USB UART");
        sys.setAttribute(usb, "serial", "A50285BI");
        sys.setAttribute(usb, "idVendor", "0403");
        sys.setAttribute(usb, "idProduct", "6001");
        // The driver is set although the expected text does not mention it: an adapter that has
        // USB descriptor texts is described by those.
        sys.linkHardware(usb + "/1-1:1.0/ttyUSB0", "driver", "bus/usb-serial/drivers/ftdi_sio");
        const std::string stable = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        sys.addStableName(stable, "ttyUSB0");
        // This stable name belongs to another tty and must not turn up in the description of
        // ttyUSB0.
        sys.addStableName("usb-other-if00", "ttyUSB7");

        // An adapter whose descriptor carries a line break, and says nothing else.
        const std::string acm = "pci0000:00/0000:00:14.0/usb1/1-2";
        sys.addTty("ttyACM0", acm + "/1-2:1.0");
        // The carriage return and the trailing spaces must be gone from the result, which is plain
        // "Board". With a vendor but no product ID there is no USB ID line either.
        sys.setAttribute(acm, "product", "Board\r  ");
        sys.setAttribute(acm, "idVendor", "2341");

        // A UART as kernels since 6.5 show it: serial-base port and controller above the
        // pnp device whose driver found it.
        const std::string uart = "pnp0/00:00/00:00:0/00:00:0.0";
        sys.addTty("ttyS0", uart, "4");
        sys.linkHardware(uart, "subsystem", "bus/serial-base");
        // The tty's own device has a driver, "port", but it belongs to the serial-base bus and
        // says nothing about the hardware. The description has to climb past both serial-base
        // levels to pnp0/00:00 and name "serial" there.
        sys.linkHardware(uart, "driver", "bus/serial-base/drivers/port");
        sys.linkHardware("pnp0/00:00/00:00:0", "subsystem", "bus/serial-base");
        sys.linkHardware("pnp0/00:00", "subsystem", "bus/pnp");
        sys.linkHardware("pnp0/00:00", "driver", "bus/pnp/drivers/serial");
        // Older kernels: the platform device itself, and its phantom ports, never listed.
        sys.addTty("ttyS1", "platform/serial8250", "0");
        sys.addTty("ttyS4", "platform/serial8250.4", "4");
        sys.linkHardware("platform/serial8250.4", "subsystem", "bus/platform");
        sys.linkHardware("platform/serial8250.4", "driver", "bus/platform/drivers/serial8250");

        const Names names = sysfsPortNames(sys.classTty()).names;
        // ttyS4 comes before ttyS0 because its device path starts with platform, which sorts
        // before pnp0. The descriptions below are expected in this same order.
        QCOMPARE(names, (Names{"ttyUSB0", "ttyACM0", "ttyS4", "ttyS0"}));
        QCOMPARE(describeOnce(sys, names),
                 (Names{"FTDI FT232R USB UART\nSerial number A50285BI\nUSB ID 0403:6001\n" +
                            (sys.byId() / stable).string(),
                        "Board", "Driver serial8250 (platform)", "Driver serial (pnp)"}));
        // Names the system does not list describe as nothing.
        QCOMPARE(describeOnce(sys, {"ttyS1", "ttyUSB9", "../x"}), (Names{"", "", ""}));
    }

    void describerReadsAnAdapterPluggedInAgain()
    {
        SysTree sys;
        const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-1";
        const auto plugIn = [&](const std::string &product, const std::string &serial) {
            sys.addTty("ttyUSB0", usb + "/1-1:1.0/ttyUSB0");
            sys.setAttribute(usb, "product", product);
            sys.setAttribute(usb, "idVendor", "0403");
            sys.setAttribute(usb, "idProduct", "6001");
            sys.addStableName("usb-" + serial, "ttyUSB0");
        };
        // The describer is made while the tree has no ttys, so it has to read the tree on each
        // call rather than once when constructed.
        SysfsDescriber describer(sys.classTty(), sys.byId());
        plugIn("FT232R USB UART", "A1");
        const std::string first = (sys.byId() / "usb-A1").string();
        QCOMPARE(describer.describe({"ttyUSB0"}),
                 Names{"FT232R USB UART\nUSB ID 0403:6001\n" + first});

        // Another adapter in the same socket, between two drop-downs, gets the same name and
        // path, in new folders.
        sys.remove(usb, "ttyUSB0");
        // remove() leaves stable names alone, and the old link would still lead to ttyUSB0.
        // Without this deletion the new adapter would have the old one's stable name as well.
        fs::remove(sys.byId() / "usb-A1");
        plugIn("CP2102 USB to UART", "B2");
        QCOMPARE(describer.describe({"ttyUSB0"}), Names{"CP2102 USB to UART\nUSB ID 0403:6001\n" +
                                                        (sys.byId() / "usb-B2").string()});
        sys.remove(usb, "ttyUSB0");
        // The stable name is deliberately left behind this time, so its path still belongs in the
        // expected text although the tty has gone.
        QCOMPARE(describer.describe({"ttyUSB0"}), Names{"" + (sys.byId() / "usb-B2").string()});
    }

    void identityTellsAdaptersApart_data()
    {
        // The first adapter always sits in socket 1-1 with product 6001 and port 0, so its serial
        // number is all a row has to give. The next four columns describe the second adapter.
        QTest::addColumn<QString>("firstSerial");
        QTest::addColumn<QString>("socket");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("same");
        QTest::newRow("same adapter, same socket") << "A1"
                                                   << "1-1"
                                                   << "A1"
                                                   << "6001"
                                                   << "0" << true;
        // A serial number identifies the adapter wherever it is plugged in, so the move from 1-1
        // to 1-2 does not count.
        QTest::newRow("same adapter, another socket") << "A1"
                                                      << "1-2"
                                                      << "A1"
                                                      << "6001"
                                                      << "0" << true;
        QTest::newRow("another adapter of the model") << "A1"
                                                      << "1-1"
                                                      << "B2"
                                                      << "6001"
                                                      << "0" << false;
        QTest::newRow("another port of the adapter") << "A1"
                                                     << "1-1"
                                                     << "A1"
                                                     << "6001"
                                                     << "1" << false;
        // Serial numbers are compared within a model: A1 on product 6010 is not A1 on 6001.
        QTest::newRow("another model with the serial number") << "A1"
                                                              << "1-1"
                                                              << "A1"
                                                              << "6010"
                                                              << "0" << false;
        QTest::newRow("no serial number, same socket") << ""
                                                       << "1-1"
                                                       << ""
                                                       << "6001"
                                                       << "0" << true;
        // Without a serial number the socket is what remains to tell two adapters of one model
        // apart, so the same change of socket now gives a different identity.
        QTest::newRow("no serial number, another socket") << ""
                                                          << "1-2"
                                                          << ""
                                                          << "6001"
                                                          << "0" << false;
        QTest::newRow("no serial number, another model in the socket") << ""
                                                                       << "1-1"
                                                                       << ""
                                                                       << "6010"
                                                                       << "0" << false;
        QTest::newRow("a serial number where there was none") << ""
                                                              << "1-1"
                                                              << "A1"
                                                              << "6001"
                                                              << "0" << false;
    }

    void identityTellsAdaptersApart()
    {
        QFETCH(QString, firstSerial);
        QFETCH(QString, socket);
        QFETCH(QString, serial);
        QFETCH(QString, product);
        QFETCH(QString, port);
        QFETCH(bool, same);
        SysTree sys;
        Adapter first;
        first.serial = firstSerial.toStdString();
        first.plugInto(sys);
        const AdapterIdentity before = sysfsAdapterIdentity(sys.classTty(), "ttyUSB0");
        // The first adapter has to go before the second is added, since both are called ttyUSB0.
        // The check that follows shows that no identity outlives the unplugging.
        sys.remove(first.usb(), "ttyUSB0");
        QCOMPARE(sysfsAdapterIdentity(sys.classTty(), "ttyUSB0").known(), false);

        const Adapter second{socket.toStdString(), product.toStdString(), serial.toStdString(),
                             port.toStdString()};
        second.plugInto(sys);
        const AdapterIdentity after = sysfsAdapterIdentity(sys.classTty(), "ttyUSB0");
        // An unknown identity matches nothing, so the rows that expect false would pass without
        // testing anything if either reading had failed.
        QVERIFY(before.known() && after.known());
        QVERIFY2(sameAdapter(before, after) == same,
                 qPrintable(QString::fromStdString(before.text + " | " + after.text)));
    }

    void identityOfEachKindOfPort()
    {
        SysTree sys;
        Adapter ftdi;
        ftdi.plugInto(sys);
        const std::string acm = "pci0000:00/0000:00:14.0/usb1/1-3";
        sys.addTty("ttyACM0", acm + "/1-3:1.0");
        sys.setAttribute(acm, "idVendor", "2341");
        sys.setAttribute(acm, "idProduct", "0043");
        sys.setAttribute(acm + "/1-3:1.0", "bInterfaceNumber", "00");
        sys.addTty("ttyS1", "platform/serial8250", "4");
        sys.addVirtualTty("tty0");
        // Identities without a serial number contain the full device path, so the expected texts
        // are built from the temporary folder's location. The two steps up from class/tty are
        // resolved in the text alone.
        const std::string devices = (sys.classTty() / "../../devices").lexically_normal().string();

        QCOMPARE(sysfsAdapterIdentity(sys.classTty(), "ttyUSB0").text,
                 std::string("usb 0403:6001 serial A1 interface 00 port 0"));
        // Without a serial number the text gives the device path, down to the interface folder,
        // instead. No port_number was written for this tty, and it counts as port 0.
        QCOMPARE(sysfsAdapterIdentity(sys.classTty(), "ttyACM0").text,
                 "usb 2341:0043 at " + devices + "/" + acm + "/1-3:1.0 port 0");
        // A port that is not on USB is identified by its name and device path together, since one
        // platform device can carry several ttys.
        QCOMPARE(sysfsAdapterIdentity(sys.classTty(), "ttyS1").text,
                 "ttyS1 at " + devices + "/platform/serial8250");
        // The two are unknown for different reasons: tty0 exists but has no hardware behind it,
        // while ttyUSB9 is not in the tree at all.
        for (const char *unknown : {"tty0", "ttyUSB9"}) {
            const AdapterIdentity identity = sysfsAdapterIdentity(sys.classTty(), unknown);
            QVERIFY(!identity.known());
            QVERIFY(!sameAdapter(identity, identity)); // nothing known is nothing to match
        }
    }

    // The system's reader finds a device's tty by its number, whatever the path to it.
    void systemIdentityIsTheSysfsOne()
    {
        // These are the ports of the machine running the test. Where it has none the loop checks
        // nothing, and the cases below still run.
        for (const std::string &name : systemPortNames().names) {
            const AdapterIdentity identity = systemAdapterIdentity("/dev/" + name);
            QVERIFY2(identity.known(), name.c_str());
            QCOMPARE(identity.text, sysfsAdapterIdentity("/sys/class/tty", name).text);
        }
        int master = -1;
        int slave = -1;
        char path[256] = {};
        // Opens a pseudo-terminal pair and stores the path of its slave end in `path`. That is a
        // real terminal device on any machine, but one without hardware.
        QCOMPARE(::openpty(&master, &slave, path, nullptr, nullptr), 0);
        // The identity is read while both ends are open, since the slave's node disappears once
        // the pair is closed. Both are closed before the check, because a failing QVERIFY returns
        // at once and would leave them open.
        const AdapterIdentity pty = systemAdapterIdentity(path);
        ::close(slave);
        ::close(master);
        QVERIFY(!pty.known());
        // /dev/null is a character device but no tty, and the path after it does not exist. Both
        // have to give an unknown identity.
        QVERIFY(!systemAdapterIdentity("/dev/null").known());
        QVERIFY(!systemAdapterIdentity("/dev/rs232-tester-missing").known());
    }

    void noPortsGiveAnEmptyList()
    {
        SysTree sys;
        sys.addVirtualTty("console");
        QCOMPARE(sysfsPortNames(sys.classTty()).names, Names{});
        // A class folder that does not exist yields an empty list, just like one without real
        // ports.
        QCOMPARE(sysfsPortNames(sys.classTty() / "missing").names, Names{});
    }
};

// Supplies a main function with a QCoreApplication, so the tests run without a display. The moc
// output is included below because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_GUILESS_MAIN(TestSysfsPorts)
#include "tst_sysfsports.moc"
