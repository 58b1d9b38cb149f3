// The window on Windows, under Wine, driven by clicks and typing against a pty that
// rs232-devicehost lends as a COM port.
#include "Bytes.h"
#include "Controls.h"
#include "DropDown.h"
#include "ErrorBoxCatcher.h"
#include "RemoteDevice.h"
#include "Unit1.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <windows.h>

#include <dbt.h>

#include <cstddef>
#include <cwchar>

using namespace std::chrono_literals;

namespace {

// What Windows broadcasts to every top-level window when a port arrives or goes, sent to the
// window that the window's device watch keeps for it: under Wine without a display, a
// message-only one.
void broadcastPortChange(WPARAM change, const QString &port)
{
    HWND watch = FindWindowW(L"RS232TesterDeviceWatch", nullptr);
    if (!watch)
        watch = FindWindowExW(HWND_MESSAGE, nullptr, L"RS232TesterDeviceWatch", nullptr);
    QVERIFY(watch);
    alignas(DEV_BROADCAST_PORT_W) unsigned char buffer[sizeof(DEV_BROADCAST_PORT_W) + 64] = {};
    auto *broadcast = reinterpret_cast<DEV_BROADCAST_PORT_W *>(buffer);
    broadcast->dbcp_size = sizeof buffer;
    broadcast->dbcp_devicetype = DBT_DEVTYP_PORT;
    port.toWCharArray(
        reinterpret_cast<wchar_t *>(buffer + offsetof(DEV_BROADCAST_PORT_W, dbcp_name)));
    SendMessageW(watch, WM_DEVICECHANGE, change, reinterpret_cast<LPARAM>(broadcast));
}

struct Session
{
    ErrorBoxCatcher errors;
    RemoteDevice device;
    TForm1 window{[] {
        return PortListText();
    }};

    Session()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    void openPort(const QString &name)
    {
        findPortBox(window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(window)->lineEdit(), name);
        click(findButton(window, "OpenRS"));
    }

    void open()
    {
        openPort(device.portName());
        QVERIFY2(errors.boxes().isEmpty(), qPrintable(errors.texts().join('\n')));
        QVERIFY(!findButton(window, "OpenRS")->isEnabled() &&
                findButton(window, "CloseRS")->isEnabled());
    }
};

} // namespace

class TestWindowWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!RemoteDevice::portName().isEmpty(), "needs a port from rs232-devicehost");
    }

    // The static Qt for Windows has its accessibility layer, which UI Automation reads.
    void controlsHaveTheirAccessibleNames()
    {
        Session s;
        const QList<QPair<QWidget *, QString>> controls{
            {findPortBox(s.window), "Serial port"},
            {findValueBox(s.window, 1), "U1 value"},
            {findChannelButton(s.window, 16), "Send H4"},
            {findButton(s.window, "Button17"), "Send all channels"},
        };
        for (const auto &[widget, name] : controls) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), name);
        }
    }

    void dropDownShowsWholeNames()
    {
        // Twenty ports need a scroll bar; a device path keeps its backslashes.
        std::string list = "\\\\.\\COM15";
        for (int i = 1; i <= 19; ++i)
            list += ",COM" + std::to_string(i * 13 + 8);
        TForm1 window([list] { return PortListText{list, {}}; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(findPortBox(window)->itemText(0), QString("\\\\.\\COM15"));
        QCOMPARE(wholeNamesFault(findPortBox(window), QRect(279, 16, 65, 21)), QString());
    }

    void buttonsSendTheirMessages_data()
    {
        QTest::addColumn<int>("button"); // 1 to 18
        QTest::addColumn<QByteArray>("expected");
        // Box k holds "k.234567" (eight characters); the table clicks a few of the eighteen.
        QByteArray all(1, '\0');
        for (int k = 1; k <= 16; ++k)
            all += QByteArray::number(k % 10) + ".234567";
        QTest::newRow("U2") << 2
                            << QByteArray("\x01"
                                          "2.234567");
        QTest::newRow("H4") << 16
                            << QByteArray("\x0F"
                                          "6.234567");
        QTest::newRow("Send all, 129 bytes") << 17 << all;
        QTest::newRow("Clear all") << 18 << bytes({0x11});
    }
    void buttonsSendTheirMessages()
    {
        QFETCH(int, button);
        QFETCH(QByteArray, expected);
        Session s;
        s.open();
        QCOMPARE(s.device.lineSettings(),
                 QString("19200 cs8 -parenb -cstopb -crtscts -ixon -ixoff raw"));
        for (int k = 1; k <= 16; ++k)
            QTest::keyClicks(findValueBox(s.window, k), QString("%1.234567").arg(k % 10));
        QPushButton *clicked = button <= 16   ? findChannelButton(s.window, button)
                               : button == 17 ? findButton(s.window, "Button17")
                                              : findButton(s.window, "Button18");
        s.click(clicked);
        QCOMPARE(s.device.expectExactly(expected), QString());
        QVERIFY(s.errors.boxes().isEmpty());
    }

    void failedOpenAndNoPortAreShownAndSendNothing()
    {
        Session s;
        s.openPort("COM9");
        s.click(findChannelButton(s.window, 1));
        QCOMPARE(s.errors.texts(), (QStringList{"Cannot open port COM9: there is no such port.",
                                                "No port is open."}));
        QCOMPARE(s.errors.boxes().front().title, QString("RS232 tester"));
        QVERIFY(findButton(s.window, "OpenRS")->isEnabled() &&
                !findButton(s.window, "CloseRS")->isEnabled());
        QCOMPARE(s.device.readFor(200ms), QByteArray());
    }

    // Wine keeps no Ports device for a COM port it maps to a pty, so its adapter is unknown
    // and is not opened again when the port arrives.
    void removedPortIsShownOnceAndClosed()
    {
        Session s;
        s.open();
        broadcastPortChange(DBT_DEVICEREMOVECOMPLETE, "COM99");
        QTest::qWait(100);
        QVERIFY(s.errors.boxes().isEmpty() && findButton(s.window, "CloseRS")->isEnabled());

        broadcastPortChange(DBT_DEVICEREMOVECOMPLETE, s.device.portName().toLower());
        QTRY_COMPARE(s.errors.boxes().size(), 1);
        QCOMPARE(s.errors.texts().front(),
                 "Port " + s.device.portName() +
                     " is gone: its device was unplugged or switched off. The port is closed.");
        QVERIFY(findButton(s.window, "OpenRS")->isEnabled() &&
                !findButton(s.window, "CloseRS")->isEnabled());
        broadcastPortChange(DBT_DEVICEREMOVECOMPLETE, s.device.portName());
        broadcastPortChange(DBT_DEVICEARRIVAL, s.device.portName());
        QTest::qWait(200);
        QCOMPARE(s.errors.boxes().size(), 1);
        QVERIFY(findButton(s.window, "OpenRS")->isEnabled());
    }

    void namesAsTypedOpenAndNoPortIsRefused()
    {
        Session s;
        s.openPort(" com42:");
        QVERIFY2(s.errors.boxes().isEmpty(), qPrintable(s.errors.texts().join('\n')));
        s.click(findButton(s.window, "Button18"));
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
        s.click(findButton(s.window, "CloseRS"));
        s.openPort("NUL");
        QCOMPARE(s.errors.texts(), QStringList{"Cannot open port NUL: it is not a serial port."});
        QVERIFY(findButton(s.window, "OpenRS")->isEnabled() &&
                !findButton(s.window, "CloseRS")->isEnabled());
    }

    void stallIsReportedInTimeAndSendingWorksAgain()
    {
        Session s;
        s.open();
        QTest::keyClicks(findValueBox(s.window, 2), "12.5");
        s.device.stopReading();
        QElapsedTimer clock;
        clock.start();
        s.click(findChannelButton(s.window, 2));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(s.errors.boxes().size(), 1);
        QVERIFY2(s.errors.texts().front().contains("took no data"),
                 qPrintable(s.errors.texts().front()));
        // The window took the next event: the box was answered and the link is still held.
        QVERIFY(findButton(s.window, "CloseRS")->isEnabled());

        s.device.resumeReading();
        QCOMPARE(s.device.readFor(300ms), QByteArray());
        s.click(findButton(s.window, "Button18"));
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
        QCOMPARE(s.errors.boxes().size(), 1);
    }
};

QTEST_MAIN(TestWindowWindows)
#include "tst_window_win.moc"
