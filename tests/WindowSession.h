#pragma once

// What every suite of the window needs: a shown window with a pty as its device, and the
// texts of an unplug.
#include "AdapterIdentity.h"
#include "Bytes.h"
#include "Controls.h"
#include "ErrorBoxCatcher.h"
#include "PortLink.h"
#include "PtyDevice.h"
#include "SerialPortList.h"
#include "Unit1.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

inline TForm1::PortLister listing(std::string text)
{
    return [text] {
        return PortListText{text, {}};
    };
}

// A shown window with no listed ports, a pty as the device and a catcher for error boxes.
// Ptys are no adapters, so the test says which adapter each device is: by its path.
struct Session
{
    ErrorBoxCatcher errors;
    PtyDevice device;
    QHash<QString, QString> adapters;
    TForm1 window{listing(""), {}, [this](const QString &devicePath) {
                      return AdapterIdentity{adapters.value(devicePath).toStdString()};
                  }};

    Session()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QPushButton *button(const QString &name) { return window.findChild<QPushButton *>(name); }
    QLineEdit *edit(int number)
    {
        return window.findChild<QLineEdit *>(QString("Edit%1").arg(number));
    }

    void click(const QString &name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    void openPort(const QString &name)
    {
        findPortBox(window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(window)->lineEdit(), name);
        click("OpenRS");
    }

    void open()
    {
        const auto shownBefore = errors.boxes().size();
        openPort(device.slavePath());
        QVERIFY2(errors.boxes().size() == shownBefore, qPrintable(errors.texts().join('\n')));
        QVERIFY(!button("OpenRS")->isEnabled());
        QVERIFY(button("CloseRS")->isEnabled());
    }

    bool noLinkShown() { return button("OpenRS")->isEnabled() && !button("CloseRS")->isEnabled(); }

    // Opens the device by `link` as adapter A, then unplugs it: the link goes, then the pty.
    void openThenUnplug(PortLink &link)
    {
        QVERIFY(link.pointAt(device));
        adapters[device.slavePath()] = "adapter A";
        openPort(link.path());
        QVERIFY(!noLinkShown());
        link.remove();
        device.hangUp();
        QTRY_COMPARE(errors.boxes().size(), 1);
    }
};

inline const QString goneText = QStringLiteral(
    "Port %1 is gone: its device was unplugged or switched off. The port is closed.");
inline const QString comesBackText =
    QStringLiteral(" It opens again by itself when the same adapter comes back.");

// The sixteen channels by their captions, in the order of their boxes.
inline const QStringList channelNames{"U1", "U2", "U3", "U4", "I1", "I2", "I3", "I4",
                                      "T1", "T2", "T3", "T4", "H1", "H2", "H3", "H4"};

// Descriptions as a system gives them: an adapter with its USB ID, a built-in port, and a
// port the system knows nothing of.
inline std::vector<std::string> describedPorts(const std::vector<std::string> &names)
{
    std::vector<std::string> descriptions;
    for (const std::string &name : names)
        descriptions.push_back(name == "ttyUSB0" ? "FTDI <b>FT232R</b> USB UART\nUSB ID 0403:6001"
                               : name == "ttyS0" ? "Driver serial8250 (platform)"
                                                 : "");
    return descriptions;
}
