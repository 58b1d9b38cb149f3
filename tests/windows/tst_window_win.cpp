// The window on Windows' own platform, under Wine on a display of the test's own, driven by
// clicks and key presses through the X server it draws on, against a pty that
// rs232-devicehost lends as a COM port.
#include "BoxAnswerer.h"
#include "Bytes.h"
#include "Controls.h"
#include "DropDown.h"
#include "RealInput.h"
#include "RegisteredPort.h"
#include "RemoteDevice.h"
#include "Unit1.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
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
#include <memory>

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
    BoxAnswerer errors;
    RemoteDevice device;
    TForm1 window{[] {
        return PortListText();
    }};

    Session()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Clicks, or presses a key, and waits until the window has handled it.
    void click(QWidget *control)
    {
        QVERIFY(realinput::click(control->mapToGlobal(control->rect().center())));
    }
    // A key pressed on the X server's keyboard ("Return"), which reaches the window as Wine
    // takes a person's key.
    void pressOnKeyboard(const QByteArray &key)
    {
        QVERIFY(realinput::give("key " + key));
        QVERIFY(realinput::settle());
    }

    // Clicks into a text box and types `text` in place of what it held.
    void typeInto(QWidget *box, const QString &text)
    {
        click(box);
        QVERIFY(realinput::give("key ctrl+a Delete"));
        QVERIFY(realinput::type(text));

        QVERIFY(realinput::settle());
    }

    void openPort(const QString &name)
    {
        typeInto(findPortBox(window)->lineEdit(), name);
        QCOMPARE(findPortBox(window)->currentText(), name);
        click(findButton(window, "OpenRS"));
    }

    void open()
    {
        const qsizetype before = errors.boxes().size();
        openPort(device.portName());
        QVERIFY2(errors.boxes().size() == before, qPrintable(errors.texts().join('\n')));
        QVERIFY(!findButton(window, "OpenRS")->isEnabled() &&
                findButton(window, "CloseRS")->isEnabled());
    }
};

// Counts the key presses that reach a control, the repeats of a held key among them.
class KeySpy : public QObject
{
public:
    explicit KeySpy(QWidget *control) { control->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
            ++presses;
        return false;
    }
};

const QByteArray u2Message = bytes({0x01, '1', '2', '.', '5'});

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
            s.typeInto(findValueBox(s.window, k), QString("%1.234567").arg(k % 10));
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
        QVERIFY(realinput::settle());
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
        QVERIFY(realinput::settle());
        QCOMPARE(s.errors.boxes().size(), 1);
        QVERIFY(findButton(s.window, "OpenRS")->isEnabled());
    }

    // Return closes a box, and the key goes no further: not to the button that has the focus
    // again once the box is gone. Enter still sends once from a value box and presses a
    // focused button once.
    void returnClosesTheBoxAndNothingElse()
    {
        Session s;
        s.click(findChannelButton(s.window, 2));
        QCOMPARE(s.errors.texts(), QStringList{"No port is open."});
        QVERIFY(findChannelButton(s.window, 2)->hasFocus());
        // The same from a value box, whose Enter opened the box.
        s.typeInto(findValueBox(s.window, 3), "7");
        s.pressOnKeyboard("Return");
        QCOMPARE(s.errors.texts(), (QStringList{"No port is open.", "No port is open."}));
        QVERIFY(findValueBox(s.window, 3)->hasFocus());
        s.open();
        s.typeInto(findValueBox(s.window, 2), "7");
        s.pressOnKeyboard("Return");
        QCOMPARE(s.device.expectExactly("\x01"
                                        "7"),
                 QString());
        s.click(findButton(s.window, "Button18"));
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
        s.pressOnKeyboard("Return");
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
        QCOMPARE(s.errors.boxes().size(), 2);
    }

    // Under Wine a device that goes away shows nothing to the system's device broadcasts: the
    // next send finds it gone. Wine's ptys tell no adapter, so only Open opens the port again.
    void goneDeviceIsShownOnceClosedAndOpensAgain()
    {
        Session s;
        s.open();
        s.typeInto(findValueBox(s.window, 2), "12.5");
        s.device.unplug();
        s.click(findChannelButton(s.window, 2));
        QCOMPARE(s.errors.texts(),
                 QStringList{"Port " + s.device.portName() +
                             " is gone: its device was unplugged or switched off. The port is "
                             "closed."});
        QVERIFY(findButton(s.window, "OpenRS")->isEnabled() &&
                !findButton(s.window, "CloseRS")->isEnabled());

        s.device.plug();
        QVERIFY(realinput::settle());
        QVERIFY(findButton(s.window, "OpenRS")->isEnabled());
        s.click(findChannelButton(s.window, 2));
        QCOMPARE(s.errors.texts().size(), 2);
        QCOMPARE(s.errors.texts().back(), QString("No port is open."));
        QCOMPARE(s.device.readFor(200ms), QByteArray());
        s.click(findButton(s.window, "OpenRS"));
        QCOMPARE(s.errors.boxes().size(), 2);
        QVERIFY(findButton(s.window, "CloseRS")->isEnabled());
        s.click(findChannelButton(s.window, 2));
        QCOMPARE(s.device.expectExactly("\x01"
                                        "12.5"),
                 QString());
        QCOMPARE(s.errors.boxes().size(), 2);
    }

    // A port whose adapter Windows knows, by the instance id of its Ports device, opens again
    // by itself when that adapter comes back, and not when another one takes its name.
    void onlyTheSameAdapterIsOpenedAgain()
    {
        const std::wstring port = RemoteDevice::portName().toStdWString();
        const auto plugIn = [&port](const wchar_t *serial) {
            return std::make_unique<RegisteredPort>(
                port.c_str(), L"USB Serial Port (" + port + L")",
                std::wstring(L"FTDIBUS\\VID_0403+PID_6001+") + serial + L"\\0000");
        };
        const auto registered = [](const RegisteredPort &adapter) {
            return adapter.registered() ? QString()
                                        : QString("SetupAPI error %1").arg(adapter.error());
        };
        auto adapter = plugIn(L"A50285BIA");
        QCOMPARE(registered(*adapter), QString());
        Session s;
        s.typeInto(findValueBox(s.window, 2), "12.5");
        s.open();
        const QString accessibleBefore = findPortBox(s.window)->accessibleDescription();
        s.device.unplug();
        adapter.reset();
        s.click(findChannelButton(s.window, 2));
        QCOMPARE(s.errors.texts(),
                 QStringList{"Port " + s.device.portName() +
                             " is gone: its device was unplugged or switched off. The port is "
                             "closed. It opens again by itself when the same adapter comes "
                             "back."});

        adapter = plugIn(L"A7QX31CEA");
        QCOMPARE(registered(*adapter), QString());
        s.device.plug();
        broadcastPortChange(DBT_DEVICEARRIVAL, s.device.portName());
        const QString refused = "A different adapter is on " + s.device.portName() +
                                " now; it is not opened by itself, and nothing is written to it.";
        QTRY_COMPARE(findPortBox(s.window)->accessibleDescription(),
                     refused + " " + accessibleBefore);
        QVERIFY(findButton(s.window, "OpenRS")->isEnabled());
        s.click(findChannelButton(s.window, 2));
        QCOMPARE(s.errors.texts().back(), QString("No port is open."));
        QCOMPARE(s.device.readFor(200ms), QByteArray());

        s.device.unplug();
        adapter.reset();
        adapter = plugIn(L"A50285BIA");
        QCOMPARE(registered(*adapter), QString());
        s.device.plug();
        broadcastPortChange(DBT_DEVICEARRIVAL, s.device.portName());
        QTRY_VERIFY(findButton(s.window, "CloseRS")->isEnabled());
        QCOMPARE(findPortBox(s.window)->accessibleDescription(),
                 "Opened again by itself: the same adapter came back on " + s.device.portName() +
                     ". " + accessibleBefore);
        s.click(findChannelButton(s.window, 2));
        QCOMPARE(s.device.expectExactly(u2Message), QString());
        QCOMPARE(s.errors.boxes().size(), 2);
    }

    // The keyboard repeats a held key as more presses; each hold is one message.
    void heldEnterSendsOnce()
    {
        Session s;
        s.open();
        s.typeInto(findValueBox(s.window, 2), "12.5");
        KeySpy keys(findValueBox(s.window, 2));
        for (int hold = 1; hold <= 3; ++hold) {
            const int before = keys.presses;
            QVERIFY(realinput::give("keydown Return"));
            QTest::qWait(2000); // the person holds the key this long
            QVERIFY(realinput::give("keyup Return"));
            QVERIFY(realinput::settle());
            QVERIFY2(keys.presses - before >= 10, "the held key was not repeated");
            QCOMPARE(s.device.expectExactly(u2Message), QString());
        }
        QVERIFY(s.errors.boxes().isEmpty());
    }

    // A device takes an idle line as the end of a message: clicks faster than the pause
    // still send each message, whole and in order, after a silence of its own.
    void quickClicksKeepThePauseBetweenMessages()
    {
        Session s;
        s.open();
        s.typeInto(findValueBox(s.window, 2), "12.5");
        constexpr int clicks = 5;
        QPushButton *u2 = findChannelButton(s.window, 2);
        const QPoint at = u2->mapToGlobal(u2->rect().center());
        int sent = 0;
        connect(&s.window, &TForm1::messageAttempted, this, [&sent] { ++sent; });
        s.device.record();
        QVERIFY(realinput::click(at, clicks, 10));
        // The window sends while its event loop runs; the host waits for the bytes after.
        QTRY_COMPARE_WITH_TIMEOUT(sent, clicks, 10000);
        QList<qint64> times;
        QCOMPARE(s.device.recorded(clicks * u2Message.size(), 10s, &times),
                 u2Message.repeated(clicks));
        for (int m = 1; m < clicks; ++m) {
            const qsizetype first = m * u2Message.size();
            const qint64 silence = times[first] - times[first - 1];
            QVERIFY2(silence >= 50'000,
                     qPrintable(QString("%1 microseconds of silence before message %2")
                                    .arg(silence)
                                    .arg(m + 1)));
        }
        QVERIFY(s.errors.boxes().isEmpty());
    }

    // What the box shows is where sends go: while a port is open, no other name.
    void portBoxNamesTheOpenPort()
    {
        Session s;
        s.open();
        QComboBox *box = findPortBox(s.window);
        s.typeInto(box->lineEdit(), "COM42");
        QVERIFY(realinput::give("key ctrl+a") && realinput::type("COM9"));
        QVERIFY(realinput::settle());
        QCOMPARE(box->currentText(), s.device.portName());
        s.click(findButton(s.window, "CloseRS"));
        s.typeInto(box->lineEdit(), "COM42");
        QCOMPARE(box->currentText(), QString("COM42"));
        QVERIFY(s.errors.boxes().isEmpty());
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
        s.typeInto(findValueBox(s.window, 2), "12.5");
        s.device.stopReading();
        const qint64 clicked = s.errors.now();
        s.click(findChannelButton(s.window, 2));
        QCOMPARE(s.errors.boxes().size(), 1);
        const qint64 late = s.errors.boxes().front().shownAt - clicked;
        QVERIFY2(late < 2500, qPrintable(QString::number(late)));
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
