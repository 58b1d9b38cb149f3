// Each way the operator sends, by click or by key, and the exact bytes that arrive.
#include "WindowSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

using namespace std::chrono_literals;

class TestWindowSending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typicalEvent()
    {
        Session s;
        s.open();
        QTest::keyClicks(s.edit(2), "12.5");
        s.click("Button2");
        QCOMPARE(s.device.expectExactly(bytes({0x01, 0x31, 0x32, 0x2E, 0x35})), QString());
        QVERIFY(s.errors.boxes().isEmpty());

        const termios line = s.device.lineSettings();
        QCOMPARE(cfgetospeed(&line), speed_t(B19200));
        QCOMPARE(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
        QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
        QCOMPARE(line.c_lflag & (ICANON | ECHO), tcflag_t(0));
    }

    void everyButtonSendsItsMessage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("expected");
        // Each box k holds the text "k" (two digits from 10 on); H4 stays empty.
        QByteArray all(1, '\0');
        for (int k = 1; k <= 16; ++k) {
            const QByteArray value = k == 16 ? QByteArray() : QByteArray::number(k);
            QTest::newRow(qPrintable(QString("Button%1").arg(k)))
                << QString("Button%1").arg(k) << QByteArray(1, char(k - 1)) + value;
            all += value;
        }
        QTest::newRow("Send all joins every value") << "Button17" << all;
        QTest::newRow("Clear all is 0x11") << "Button18" << bytes({0x11});
    }
    void everyButtonSendsItsMessage()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, expected);
        Session s;
        s.open();
        for (int k = 1; k <= 15; ++k)
            QTest::keyClicks(s.edit(k), QString::number(k));
        s.click(button);
        QCOMPARE(s.device.expectExactly(expected), QString());
        QVERIFY(s.errors.boxes().isEmpty());
        for (int k = 1; k <= 15; ++k)
            QCOMPARE(s.edit(k)->text(), QString::number(k)); // nothing writes into a box
    }

    void sendAllOfFullBoxesIsOneMessageOf129Bytes()
    {
        Session s;
        s.open();
        QByteArray expected(1, '\0');
        for (int k = 1; k <= 16; ++k) {
            const QString value = QString("%1.234567").arg(k % 10);
            QTest::keyClicks(s.edit(k), value);
            expected += value.toLatin1();
        }
        s.click("Button17");
        QCOMPARE(expected.size(), 129);
        QCOMPARE(s.device.expectExactly(expected), QString());
    }

    void spacesAndSignsAreSentAsTyped()
    {
        Session s;
        s.open();
        QTest::keyClicks(s.edit(7), " -3.5");
        s.click("Button7");
        QCOMPARE(s.device.expectExactly(bytes({0x06, 0x20, 0x2D, 0x33, 0x2E, 0x35})), QString());
    }

    void enterPressesTheButton()
    {
        Session s;
        findPortBox(s.window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(s.window)->lineEdit(), s.device.slavePath());
        QTest::keyClick(findPortBox(s.window)->lineEdit(), Qt::Key_Return);
        QCOMPARE(findPortBox(s.window)->count(),
                 0); // Enter in the port box adds nothing, opens nothing
        QVERIFY(s.noLinkShown());
        s.button("OpenRS")->setFocus();
        QTest::keyClick(s.button("OpenRS"), Qt::Key_Return);
        QVERIFY2(!s.button("OpenRS")->isEnabled(), qPrintable(s.errors.texts().join('\n')));

        QTest::keyClicks(s.edit(2), "12.5");
        QTest::keyClick(s.edit(2), Qt::Key_Return);
        QTest::keyClick(s.edit(2), Qt::Key_Enter, Qt::KeypadModifier);
        const QByteArray u2("\x01"
                            "12.5");
        QCOMPARE(s.device.expectExactly(u2 + u2), QString());
        s.button("Button18")->setFocus();
        QTest::keyClick(s.button("Button18"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
        // Shift+Enter is no Enter, and a held key sends once.
        QTest::keyClick(s.edit(2), Qt::Key_Return, Qt::ShiftModifier);
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(s.edit(2), &repeated);
        s.click("Button18"); // the next message on the line is this one
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
        QVERIFY(s.errors.boxes().isEmpty());
    }

    // Return closes a box on its way down and is still held when the box has gone; Wine then
    // hands that press to the button that has the focus again. It presses nothing there.
    void enterThatClosedABoxPressesNothingElse()
    {
        TForm1 window{listing("")};
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPushButton *u2 = findChannelButton(window, 2);
        QStringList shown;
        QMessageBox *first = nullptr;
        QTimer boxes;
        connect(&boxes, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == first)
                return;
            shown << box->text();
            if (first) {
                box->done(QMessageBox::Ok); // a second box: the fault; end it
                return;
            }
            first = box;
            QMetaObject::invokeMethod(
                this,
                [box, u2] {
                    QTest::keyPress(box->defaultButton(), Qt::Key_Return);
                    QTest::keyPress(u2, Qt::Key_Return);
                    QTest::keyRelease(u2, Qt::Key_Return);
                },
                Qt::QueuedConnection);
        });
        boxes.start(5);
        QTest::mouseClick(u2, Qt::LeftButton);
        QCOMPARE(shown, QStringList{"No port is open."});
        // The next press is a press again.
        first = nullptr;
        QTest::keyClick(u2, Qt::Key_Return);
        QTRY_COMPARE(shown.size(), 2);
    }

    void unmarkedRepeatsSendOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::newRow("Enter in U2's box") << "Edit2" << int(Qt::Key_Return);
        QTest::newRow("Enter on U2's button") << "Button2" << int(Qt::Key_Return);
        QTest::newRow("Space on U2's button") << "Button2" << int(Qt::Key_Space);
    }

    // X11 repeats a held key as a release and a press of the same moment, which Qt does not
    // always mark as a repeat; a press of a later moment is the operator's next.
    void unmarkedRepeatsSendOnce()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        Session s;
        s.open();
        QTest::keyClicks(s.edit(2), "12.5");
        QWidget *target = s.window.findChild<QWidget *>(control);
        target->setFocus();
        const auto send = [&](QEvent::Type type, quint64 at) {
            const QString text = key == Qt::Key_Space ? QString(" ") : QString("\r");
            QKeyEvent event(type, key, Qt::NoModifier, text);
            event.setTimestamp(at);
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::KeyPress, 1000);
        for (quint64 at = 1250; at <= 1450; at += 40) {
            send(QEvent::KeyRelease, at);
            send(QEvent::KeyPress, at);
        }
        send(QEvent::KeyRelease, 1490);
        const QByteArray u2 = bytes({0x01, '1', '2', '.', '5'});
        QCOMPARE(s.device.expectExactly(u2), QString());
        send(QEvent::KeyPress, 3000);
        send(QEvent::KeyRelease, 3100);
        QCOMPARE(s.device.expectExactly(u2), QString());
        QCOMPARE(s.edit(2)->text(), QString("12.5"));
        QVERIFY(s.errors.boxes().isEmpty());
    }

    void sendingWithoutALinkSendsNothingAndSaysSo()
    {
        Session s;
        for (const char *name : {"Button1", "Button17", "Button18"})
            s.click(name);
        QCOMPARE(s.errors.texts(), QStringList(3, "No port is open."));
        QVERIFY(s.button("Button1")->isEnabled() && s.button("Button17")->isEnabled());

        s.open();
        s.click("CloseRS");
        QVERIFY(s.noLinkShown());
        s.click("Button18");
        QCOMPARE(s.errors.texts().size(), 4);
        // Nothing was kept for later: opened again, the next byte is the next click's.
        s.open();
        s.click("Button18");
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
    }

    // Sends faster than the line's pause wait for it, in order, with Close behind them, and
    // the window takes events meanwhile.
    void quickSendsGoInOrderBeforeAClose()
    {
        Session s;
        s.open();
        QTest::keyClicks(s.edit(2), "12.5");
        for (const char *name : {"Button2", "Button18", "Button2", "CloseRS"})
            s.click(name);
        const QByteArray u2 = bytes({0x01, '1', '2', '.', '5'});
        QCOMPARE(s.device.expectExactly(u2 + bytes({0x11}) + u2), QString());
        QTRY_VERIFY(s.noLinkShown());
        QVERIFY2(s.errors.boxes().isEmpty(), qPrintable(s.errors.texts().join('\n')));
    }

    // Closing the window right after a few quick clicks still sends them, each after its pause.
    void lastClicksGoOutWhenTheWindowCloses()
    {
        ErrorBoxCatcher errors;
        PtyDevice device;
        {
            TForm1 window{listing("")};
            window.show();
            findPortBox(window)->setEditText(device.slavePath());
            QTest::mouseClick(findButton(window, "OpenRS"), Qt::LeftButton);
            QVERIFY(!findButton(window, "OpenRS")->isEnabled());
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(findButton(window, "Button18"), Qt::LeftButton);
        }
        QCOMPARE(device.expectExactly(bytes({0x11, 0x11, 0x11})), QString());
        QVERIFY2(errors.boxes().isEmpty(), qPrintable(errors.texts().join('\n')));
    }
};

QTEST_MAIN(TestWindowSending)
#include "tst_windowsending.moc"
