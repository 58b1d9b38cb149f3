// The window in the test guest, on the guest's real serial drivers, with the system's own port
// list. The host names the function to run and the port in RS232_VM_PORT ("ttyS1",
// "ttyUSB0"), reads what arrives on its end of the line, and unplugs and re-plugs the adapter;
// the two take turns through files in /run/rs232-vm, each named for a step done.
#include "Controls.h"
#include "ErrorBoxCatcher.h"
#include "Unit1.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString handshakes = QStringLiteral("/run/rs232-vm");

// The value the send-all message carries for channel k, as the host expects it: "k.k".
QString allChannelsValue(int k)
{
    return QStringLiteral("%1.%1").arg(k);
}

void tellHost(const QString &step)
{
    QDir().mkpath(handshakes);
    QFile(handshakes + '/' + step).open(QIODevice::WriteOnly);
}

bool hostDid(const QString &step)
{
    return QFile::exists(handshakes + '/' + step);
}

// The window with the system's ports, shown, and a catcher for its error boxes.
struct Session
{
    ErrorBoxCatcher errors;
    TForm1 window;
    const QString portName = qEnvironmentVariable("RS232_VM_PORT");

    Session()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!portName.isEmpty());
    }

    QPushButton *button(const QString &name) { return window.findChild<QPushButton *>(name); }
    void click(const QString &name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void type(int channel, const QString &text)
    {
        QLineEdit *edit = findValueBox(window, channel);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    void open()
    {
        findPortBox(window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(window)->lineEdit(), portName);
        click("OpenRS");
        QVERIFY2(errors.boxes().isEmpty(), qPrintable(errors.texts().join('\n')));
        QVERIFY(held());
    }

    bool held() { return !button("OpenRS")->isEnabled() && button("CloseRS")->isEnabled(); }
    bool closed() { return button("OpenRS")->isEnabled() && !button("CloseRS")->isEnabled(); }

    // Opened, and then the host unplugs the adapter: one box says so and the link is let go.
    void openAndLoseTheAdapter()
    {
        open();
        if (QTest::currentTestFailed())
            return;
        tellHost("opened");
        QTRY_VERIFY_WITH_TIMEOUT(hostDid("unplugged"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(errors.boxes().size(), 1, 5000);
        QVERIFY2(errors.texts().front().contains(portName), qPrintable(errors.texts().front()));
        QVERIFY(closed());
        tellHost("closed");
    }
};

} // namespace

class TestVmWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // U2 = 12.5; T3 with an empty box, its code 0x0A alone; send all with "k.k" in box k;
    // clear all.
    void sendsTheMessages()
    {
        Session s;
        s.open();
        if (QTest::currentTestFailed())
            return;
        s.type(2, "12.5");
        s.click("Button2");
        s.type(11, "");
        s.click("Button11");
        for (int k = 1; k <= channelCount; ++k)
            s.type(k, allChannelsValue(k));
        s.click("Button17");
        s.click("Button18");
        s.click("CloseRS");
        // The window keeps a pause between messages; Close comes after those clicked before.
        QTRY_VERIFY_WITH_TIMEOUT(s.closed(), 10000);
        QVERIFY2(s.errors.boxes().isEmpty(), qPrintable(s.errors.texts().join('\n')));
    }

    // The port box lists the port and its tooltip is RS232_VM_DESCRIPTION, line for line.
    void describesThePort()
    {
        Session s;
        const int index = findPortBox(s.window)->findText(s.portName);
        QVERIFY2(index >= 0, qPrintable(s.portName));
        const QString expected = qEnvironmentVariable("RS232_VM_DESCRIPTION");
        QVERIFY(!expected.isEmpty());
        QCOMPARE(findPortBox(s.window)->itemData(index, Qt::ToolTipRole).toString(),
                 Qt::convertFromPlainText(expected, Qt::WhiteSpaceNormal));
    }

    // Unplugged while open and idle: one box, the closed state.
    void noticesTheUnplug()
    {
        Session s;
        s.openAndLoseTheAdapter();
    }

    // The same adapter back: reopened by itself, said quietly in the port box's tooltip and
    // accessible description, and it sends again.
    void reopensTheSameAdapter()
    {
        Session s;
        const QString toolTipBefore = findPortBox(s.window)->toolTip();
        const QString descriptionBefore = findPortBox(s.window)->accessibleDescription();
        s.openAndLoseTheAdapter();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(s.held(), 30000);
        QCOMPARE(s.errors.boxes().size(), 1);
        QVERIFY(findPortBox(s.window)->toolTip() != toolTipBefore);
        QVERIFY(findPortBox(s.window)->accessibleDescription() != descriptionBefore);
        s.type(2, "12.5");
        s.click("Button2");
        QCOMPARE(s.errors.boxes().size(), 1);
        s.click("CloseRS");
    }

    // Another adapter on the same node is never opened by itself; the host says when its node
    // is ready for the program's user.
    void leavesAnotherAdapterAlone()
    {
        Session s;
        s.openAndLoseTheAdapter();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(hostDid("replugged"), 30000);
        // In the guest no watch of the test's can tell that the window has read the replug, so
        // a second of it shows that nothing opened the other adapter.
        QTest::qWait(1000);
        QVERIFY(s.closed());
        QCOMPARE(s.errors.boxes().size(), 1);
    }
};

QTEST_MAIN(TestVmWindow)
#include "tst_vmwindow.moc"
