// What the value boxes take, typed or pasted, and what they say about what they refuse.
#include "WindowSession.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>

using namespace std::chrono_literals;

// Drives the window's value boxes with key events and the clipboard, then checks the text each box
// keeps, the bytes that reach the device and the notice shown on a refusal. Each run of a test
// builds its own Session, so no box text or open port carries over; the clipboard is shared, so a
// test sets it just before it pastes. The slots ending in _data fill the rows that QFETCH reads in
// the slot of the same name.
class TestWindowValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valueBoxesTakeEightCodePageCharacters()
    {
        Session s;
        QLineEdit *edit = s.edit(1);
        QTest::keyClicks(edit, "123456789");
        QCOMPARE(edit->text(), QString("12345678"));

        edit = s.edit(2);
        // Typing is judged character by character: the euro sign is dropped and the characters
        // around it stay.
        typeText(edit, "1€2°");
        QCOMPARE(edit->text(), QString("12°"));

        edit = s.edit(3);
        QApplication::clipboard()->setText("abcdefghijkl");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString("abcdefgh"));

        // A paste is judged as a whole: one character outside the code page keeps out the "1"
        // before it too, so the box still holds "5".
        edit = s.edit(4);
        QTest::keyClicks(edit, "5");
        QApplication::clipboard()->setText("1€");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString("5"));
    }

    void pastedTextIsCutAtTheLineBreak_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a line and its CR LF") << "" << 0 << "12.5\r\n"
                                              << "12.5";
        QTest::newRow("only the first of two lines") << "" << 0 << "1\n2"
                                                     << "1";
        QTest::newRow("cut to eight after the line") << "" << 0 << "abcdefghij\r\nk"
                                                     << "abcdefgh";
        // The cut applies to the pasted text, not to the box: "12\r3" shrinks to "12", which goes
        // in at cursor 0 ahead of "cd".
        QTest::newRow("what followed the cursor stays") << "cd" << 0 << "12\r3"
                                                        << "12cd";
        QTest::newRow("a tab refuses the whole paste") << "5" << 1 << "1\t2"
                                                       << "5";
        QTest::newRow("so does an escape character") << "" << 0 << "\x1b[2J"
                                                     << "";
        // U+0085 fits in a single Latin-1 byte, so this row shows that having a byte is not
        // enough: control characters are refused as well.
        QTest::newRow("and a C1 control") << "" << 0 << QString("1") + QChar(0x85) << "";
    }
    void pastedTextIsCutAtTheLineBreak()
    {
        QFETCH(QString, typed);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        Session s;
        s.open();
        QLineEdit *edit = s.edit(2);
        QTest::keyClicks(edit, typed);
        // Typing leaves the cursor at the end, so it has to be moved before the paste.
        edit->setCursorPosition(cursor);
        QApplication::clipboard()->setText(pasted);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), shown);
        s.click("Button2");
        // The message is box 2's code, 0x01, followed by the text; where the paste was refused
        // into an empty box, the code goes out alone. Comparing with an empty string makes a
        // failure print what expectExactly reported.
        QCOMPARE(s.device.expectExactly(QByteArray(1, 0x01) + shown.toLatin1()), QString());
    }

    void typedControlCharactersAreRefused()
    {
        Session s;
        QLineEdit *edit = s.edit(1);
        // Unlike in a paste, a typed tab or control character is lost alone and the digits around
        // it still arrive.
        typeText(edit, QString("1") + QChar(0x01) + "2" + QChar(0x7F) + "\t3");
        QCOMPARE(edit->text(), QString("123"));
    }

    void refusedCharactersSayWhyAtTheBox_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("tip"); // empty: no tooltip
        const QString codePage = " is not taken: the serial line's code page has no single byte "
                                 "for it.";
        QTest::newRow("a letter the code page lacks")
            << "12" << QString("ł") << false << QString("\u201Cł\u201D (U+0142)") + codePage;
        // This character takes two UTF-16 units, so the notice must name the whole code point and
        // not one surrogate.
        QTest::newRow("an emoji") << "12" << QString("\U0001F600") << false
                                  << QString("\u201C\U0001F600\u201D (U+1F600)") + codePage;
        QTest::newRow("a pasted tab") << "12" << QString("3\t4") << true
                                      << QString("A tab is not taken: a value is printable text.");
        QTest::newRow("a pasted escape")
            << "12" << QString("\x1b[2J") << true
            << QString("The control character U+001B is not taken: a value is printable text.");
        // Running out of room is no refusal to explain, hence the empty tip.
        QTest::newRow("a ninth character is just not taken")
            << "12345678" << QString("9") << false << QString();
    }
    void refusedCharactersSayWhyAtTheBox()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, tip);
        Session s;
        QLineEdit *edit = s.edit(3);
        QTest::keyClicks(edit, before);
        edit->setFocus();
        if (paste) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            // One event carries the whole text, which keeps the emoji's surrogate pair together.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, typed, Qt::NoModifier);
        }
        QCOMPARE(edit->text(), before);
        const auto *note = s.window.findChild<QLabel *>("refusal", Qt::FindDirectChildrenOnly);
        if (tip.isEmpty()) {
            // The label may not exist yet or may merely be hidden; both count as no notice.
            QVERIFY(!note || !note->isVisible());
            return;
        }
        QVERIFY(note);
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), tip);
        // At the box, just below it, within the window, and no click's target.
        const QPoint below = edit->mapTo(&s.window, QPoint(0, edit->height()));
        // Measured from the box's lower left corner: x may be negative, as a wide notice near the
        // window's right edge has to shift left to fit.
        const QPoint at = note->pos() - below;
        QVERIFY2(at.x() <= 0 && at.y() >= -2 && at.y() <= 24,
                 qPrintable(QString("%1, %2 from the box's lower left").arg(at.x()).arg(at.y())));
        QVERIFY(s.window.rect().contains(note->geometry()));
        // childAt() passes over widgets that are transparent for mouse events, so a click here
        // would reach whatever lies under the notice.
        QVERIFY(s.window.childAt(note->geometry().center()) != note);
        // The next key press takes it away, and goes where it was going.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Checked without waiting: the notice must be gone by the time the key press has been
        // handled. The same key still edits, turning "12" into "1".
        QVERIFY(!note->isVisible());
        QCOMPARE(edit->text(), before.chopped(1));
    }
};

QTEST_MAIN(TestWindowValues)
#include "tst_windowvalues.moc"
