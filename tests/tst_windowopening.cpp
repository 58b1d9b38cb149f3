// Open and Close: what opens, what is refused and why, and who holds the link.
#include "WindowSession.h"

#include "TBlockSerial.h"

#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;

class TestWindowOpening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedOpenIsShownAndLeavesNoLink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty port box") << ""
                                        << "No port name is given";
        QTest::newRow("no such port") << "/dev/rs232-tester-missing"
                                      << "there is no such port";
        QTest::newRow("a directory") << "/tmp"
                                     << "is not a serial port";
    }
    void failedOpenIsShownAndLeavesNoLink()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        Session s;
        s.openPort(name);
        QCOMPARE(s.errors.boxes().size(), 1);
        const ErrorBoxCatcher::Box box = s.errors.boxes().front();
        QCOMPARE(box.title, QString("RS232 tester"));
        QVERIFY(box.critical);
        QVERIFY2(box.text.contains(reason) && box.text.contains(name), qPrintable(box.text));
        QVERIFY(s.noLinkShown());
        s.click("Button1");
        QCOMPARE(s.errors.texts().last(), QString("No port is open."));
    }

    void regularFileAsPortIsNotTouched()
    {
        Session s;
        QTemporaryDir dir;
        const QString path = dir.filePath("capture.bin");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("original");
        }
        s.openPort(path);
        QVERIFY(s.noLinkShown());
        QVERIFY2(s.errors.texts().value(0).contains("is not a serial port"),
                 qPrintable(s.errors.texts().join('\n')));
        s.click("Button18");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("original"));
    }

    void portHeldElsewhereIsInUse()
    {
        Session s;
        TBlockSerial other;
        QVERIFY(other.open(s.device.slavePath()));
        s.openPort(s.device.slavePath());
        QVERIFY(s.noLinkShown());
        QVERIFY2(s.errors.texts().value(0).contains("in use by another program"),
                 qPrintable(s.errors.texts().join('\n')));
    }

    // While a port is open the box names it and takes no other name; Close, or an unplug
    // that closes the port, gives the box back.
    void portBoxIsLockedWhileAPortIsOpen()
    {
        Session s;
        PortLink link;
        QComboBox *box = findPortBox(s.window);
        QVERIFY(box->isEnabled());
        s.open();
        QVERIFY(!box->isEnabled());
        QTest::keyClicks(box->lineEdit(), "x");
        QCOMPARE(box->currentText(), s.device.slavePath());
        s.click("CloseRS");
        QVERIFY(box->isEnabled());

        s.openThenUnplug(link);
        QVERIFY(s.noLinkShown());
        QVERIFY(box->isEnabled());
        QTest::keyClicks(box->lineEdit(), "x");
        QCOMPARE(box->currentText(), link.path() + "x");
    }

    void openCloseOpenClose()
    {
        Session s;
        PtyDevice second;
        for (const PtyDevice *device : {&s.device, &second}) {
            s.openPort(device->slavePath());
            QVERIFY2(s.errors.boxes().isEmpty(), qPrintable(s.errors.texts().join('\n')));
            s.click("Button18");
            s.click("CloseRS");
            QTRY_VERIFY(s.noLinkShown()); // after the message, which may wait for its pause
        }
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
        QCOMPARE(second.expectExactly(bytes({0x11})), QString());
        // Close released the port: another program can take it now.
        TBlockSerial other;
        QVERIFY2(other.open(s.device.slavePath()), qPrintable(other.lastError()));
    }

    // The link is the module's one `Serial`; a second window that goes away must not take it
    // from the window that opened it.
    void aSecondWindowLeavesTheLinkItDidNotOpen()
    {
        Session s;
        s.open();
        {
            TForm1 second{listing("")};
        }
        s.click("Button18");
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
        QVERIFY(s.errors.boxes().isEmpty());
    }

    void closingWithALinkHeldAsksNothing()
    {
        Session s;
        s.open();
        QVERIFY(s.window.close());
        QVERIFY(s.errors.boxes().isEmpty());
    }
};

QTEST_MAIN(TestWindowOpening)
#include "tst_windowopening.moc"
