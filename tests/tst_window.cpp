// The window, driven as the operator drives it: typing, clicking, pasting, with a pty as
// the device and every error box answered and recorded.
#include "AdapterIdentity.h"
#include "Bytes.h"
#include "CommaList.h"
#include "Controls.h"
#include "DropDown.h"
#include "ErrorBoxCatcher.h"
#include "PortLink.h"
#include "PtyDevice.h"
#include "SerialPortList.h"
#include "SysfsPorts_linux.h"
#include "TBlockSerial.h"
#include "Unit1.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Gives the window a fixed port list: the lister returns the same text on each call, with an empty
// failure, so reading it counts as a success. The text is a comma list, so "COM1,COM2" fills the
// port box with two entries and "" with none.
TForm1::PortLister listing(std::string text)
{
    // The text is captured by copy because the window keeps the lister and calls it again after
    // listing() has returned; a reference to the parameter would dangle by then.
    return [text] {
        return PortListText{text, {}};
    };
}

// A shown window with no listed ports, a pty as the device and a catcher for error boxes.
// Ptys are no adapters, so the test says which adapter each device is: by its path.
struct Session
{
    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the catcher is ready before the window can show a box, and the catcher, pty and
    // adapter map are still there while the window is being destroyed.
    ErrorBoxCatcher errors;
    PtyDevice device;
    // Maps a device path to the name of its adapter. A path that is not in the map gives an empty
    // name. The window asks through the lambda below, so a test can change the map while the
    // window is up.
    QHash<QString, QString> adapters;
    TForm1 window{listing(""), {}, [this](const QString &devicePath) {
                      return AdapterIdentity{adapters.value(devicePath).toStdString()};
                  }};

    // QVERIFY ends the function it stands in with a plain return, so it fits here and in helpers
    // that return void, but not in one that returns a value. A failure is recorded and the helper
    // is left.
    Session()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Looks the button up by object name at any depth, so it also finds the channel buttons, which
    // sit inside the group boxes. An unknown name gives null.
    QPushButton *button(const QString &name) { return window.findChild<QPushButton *>(name); }
    QLineEdit *edit(int number)
    {
        return window.findChild<QLineEdit *>(QString("Edit%1").arg(number));
    }

    void click(const QString &name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Opens a port as an operator would: empties the box, which may hold a preselected or earlier
    // name, types the new one and clicks Open. It checks nothing itself, so the tests of failing
    // opens can use it too. The box must be enabled, so no port may be open yet.
    void openPort(const QString &name)
    {
        findPortBox(window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(window)->lineEdit(), name);
        click("OpenRS");
    }

    // Opens the pty and insists that it worked.
    void open()
    {
        // The count is compared with its earlier value instead of zero, so that this helper also
        // works in a test that has already provoked boxes.
        // sendingWithoutALinkSendsNothingAndSaysSo, for one, calls it with three boxes on record.
        const auto shownBefore = errors.boxes().size();
        openPort(device.slavePath());
        QVERIFY2(errors.boxes().size() == shownBefore, qPrintable(errors.texts().join('\n')));
        QVERIFY(!button("OpenRS")->isEnabled());
        QVERIFY(button("CloseRS")->isEnabled());
    }

    // Reads the link state off the two buttons, which is what the operator sees. Both have to
    // agree: Open can be pressed and Close cannot.
    bool noLinkShown() { return button("OpenRS")->isEnabled() && !button("CloseRS")->isEnabled(); }

    // Opens the device by `link` as adapter A, then unplugs it: the link goes, then the pty.
    void openThenUnplug(PortLink &link)
    {
        QVERIFY(link.pointAt(device));
        // The adapter is filed under the pty's own path, although the port is opened by the link's
        // path. Tests that expect adapter A to be recognised later rely on the window asking about
        // the device behind the link.
        adapters[device.slavePath()] = "adapter A";
        openPort(link.path());
        QVERIFY(!noLinkShown());
        link.remove();
        device.hangUp();
        // Waits, with events running, until the window has noticed the loss. The count must be
        // exactly 1, so a test may call this helper only while no error box has been recorded.
        QTRY_COMPARE(errors.boxes().size(), 1);
    }
};

// The placeholder takes the bare device path, or "link (device)" when the port was opened through
// a link.
const QString goneText = QStringLiteral(
    "Port %1 is gone: its device was unplugged or switched off. The port is closed.");
// Starts with a space because it is appended straight to goneText. It is expected where the
// adapter was known when the port opened, as in openThenUnplug, and not where the adapter name was
// empty.
const QString comesBackText =
    QStringLiteral(" It opens again by itself when the same adapter comes back.");

} // namespace

// Qt Test runs the private slots as test functions; one whose name ends in _data fills the table
// for the slot named without that ending, which then runs once per row. The tests build their own
// window, mostly through a Session, so no text, link or error box carries over from one to the
// next.
class TestWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The geometry column is relative to the parent named in the row, so the channel controls are
    // measured within their group box and the others within the form.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("OpenRS") << "OpenRS"
                                << "Form1" << QRect(279, 43, 65, 25) << "Open" << true;
        QTest::newRow("port") << "port"
                              << "Form1" << QRect(279, 16, 65, 21) << "" << true;
        QTest::newRow("CloseRS") << "CloseRS"
                                 << "Form1" << QRect(279, 74, 65, 25) << "Close" << false;
        // The literal becomes a QString by way of UTF-8, so this file has to stay UTF-8 for the
        // Polish captions to match.
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "Form1" << QRect(8, 8, 265, 89) << "Napięcie" << true;
        QTest::newRow("GroupBox2") << "GroupBox2"
                                   << "Form1" << QRect(8, 103, 265, 89) << "Prąd" << true;
        QTest::newRow("GroupBox3") << "GroupBox3"
                                   << "Form1" << QRect(8, 198, 265, 89) << "Temperatura" << true;
        QTest::newRow("GroupBox4") << "GroupBox4"
                                   << "Form1" << QRect(8, 293, 265, 89) << "Wilgotność" << true;
        QTest::newRow("Button17") << "Button17"
                                  << "Form1" << QRect(280, 121, 65, 27) << "Send all" << true;
        QTest::newRow("Button18") << "Button18"
                                  << "Form1" << QRect(279, 154, 65, 25) << "Clear all" << true;
        const QStringList captions{"U1", "U2", "U3", "U4", "I1", "I2", "I3", "I4",
                                   "T1", "T2", "T3", "T4", "H1", "H2", "H3", "H4"};
        // Works out the sixteen channels, four to a group box. For k = 6, g is 5 / 4 + 1 = 2 and x
        // is 8 + 63 * 1 = 71, so Edit6 and Button6 belong in GroupBox2 at x 71, and captions[5]
        // labels the button I2.
        for (int k = 1; k <= 16; ++k) {
            const int g = (k - 1) / 4 + 1;
            const int x = 8 + 63 * ((k - 1) % 4);
            const QString group = QString("GroupBox%1").arg(g);
            QTest::newRow(qPrintable(QString("Edit%1").arg(k)))
                << QString("Edit%1").arg(k) << group << QRect(x, 24, 57, 21) << "" << true;
            QTest::newRow(qPrintable(QString("Button%1").arg(k)))
                << QString("Button%1").arg(k) << group << QRect(x, 51, 57, 25) << captions[k - 1]
                << true;
        }
    }
    // Runs one row against a fresh window. Parent, position and enabled state are checked for any
    // control; what follows depends on its type. The caption column is compared for buttons and
    // group boxes and stays unused for the line edits and the port box.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);

        Session s;
        auto *control = s.window.findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->parentWidget()->objectName(), parentName);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(control->isEnabled(), enabled);
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            QCOMPARE(button->text(), caption);
            // In a dialog, Qt lets a default or auto-default button answer Enter by itself. Here
            // Enter in a value box has to press that channel's own button, as
            // enterPressesTheButton checks, so no button may have either property.
            QVERIFY(!button->isDefault() && !button->autoDefault());
        } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
            QCOMPARE(group->title(), caption);
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            QCOMPARE(edit->maxLength(), 8);
            QCOMPARE(edit->text(), QString());
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            // The box takes typed names but must leave them alone. Without NoInsert, Enter would
            // add the typed text to the list; with a completer, "ttyS" could turn into "ttyS0"
            // while the operator is still typing.
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
            QVERIFY(!combo->completer());
        }
    }

    void everyControlHasAnAccessibleName_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("port") << "port"
                              << "Serial port";
        QTest::newRow("OpenRS") << "OpenRS"
                                << "Open port";
        QTest::newRow("CloseRS") << "CloseRS"
                                 << "Close port";
        QTest::newRow("Button17") << "Button17"
                                  << "Send all channels";
        QTest::newRow("Button18") << "Button18"
                                  << "Clear all channels";
        const QStringList names{"U1", "U2", "U3", "U4", "I1", "I2", "I3", "I4",
                                "T1", "T2", "T3", "T4", "H1", "H2", "H3", "H4"};
        // The k-th box and button share a name from the list but say different things: for k = 5
        // the box is "I1 value" and the button "Send I1".
        for (int k = 1; k <= 16; ++k) {
            const QString edit = QString("Edit%1").arg(k);
            const QString button = QString("Button%1").arg(k);
            QTest::newRow(qPrintable(edit)) << edit << names[k - 1] + " value";
            QTest::newRow(qPrintable(button)) << button << "Send " + names[k - 1];
        }
        QTest::newRow("GroupBox1 keeps its caption") << "GroupBox1"
                                                     << "Napięcie";
        QTest::newRow("GroupBox4 keeps its caption") << "GroupBox4"
                                                     << "Wilgotność";
    }
    void everyControlHasAnAccessibleName()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        Session s;
        auto *widget = s.window.findChild<QWidget *>(control);
        QVERIFY(widget);
        // Qt owns and caches the interface, so it is not deleted here. The result is null when a
        // widget has no accessible interface, hence the check that follows.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        // Group boxes are let off the description: their caption already serves as the name. The
        // port box, the value boxes and the buttons in the table must have one, though its wording
        // is not fixed here.
        if (!control.startsWith("GroupBox"))
            QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
    }

    void windowProperties()
    {
        Session s;
        QCOMPARE(s.window.windowTitle(), QString("RS232 tester"));
        QCOMPARE(s.window.size(), QSize(353, 390));
        QCOMPARE(s.window.font().family(), QString("Tahoma"));
        QCOMPARE(s.window.font().pixelSize(), 11);
        // The window's background has to follow the button colour of the application's palette, so
        // the test compares two palette entries instead of naming a colour that would differ
        // between desktops.
        QCOMPARE(s.window.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Button));
        QVERIFY(s.window.windowFlags() & Qt::WindowMaximizeButtonHint);
        // Twenty buttons are sixteen channel buttons plus Open, Close, Send all and Clear all. An
        // extra helper button anywhere in the window would break this count.
        QCOMPARE(s.window.findChildren<QPushButton *>().size(), 20);
        // The pattern keeps out the line edit that the editable port box creates for itself, which
        // would otherwise make the count 17.
        QCOMPARE(s.window.findChildren<QLineEdit *>(QRegularExpression("^Edit")).size(), 16);
    }

    // Grows, maximizes and shrinks the window, and expects the children to stay put. The last
    // size, 200 by 150, is smaller than the design size of 353 by 390, so controls may be cut off
    // but must not be moved.
    void resizingMovesNothing()
    {
        Session s;
        // Collects the geometry of the children at any depth, in the order findChildren gives. The
        // lists are compared entry by entry, so a child added or removed by a resize would fail
        // the test as well as one that moved.
        const auto geometries = [&] {
            QList<QRect> all;
            for (const QWidget *w : s.window.findChildren<QWidget *>())
                all << w->geometry();
            return all;
        };
        const QList<QRect> before = geometries();
        s.window.resize(700, 600);
        QCOMPARE(geometries(), before);
        s.window.showMaximized();
        // Maximizing may be carried out by the window system a little later, so events are
        // processed for a moment before the positions are read again.
        QTest::qWait(50);
        QCOMPARE(geometries(), before);
        s.window.resize(200, 150);
        QCOMPARE(geometries(), before);
    }

    void tabOrder()
    {
        Session s;
        // Keyboard focus belongs to the active window. Without activation
        // QApplication::focusWidget() could be null, and the Tab presses below would have no
        // target.
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        // Names the control that has the focus. It climbs from the focused widget to the nearest
        // ancestor with a known name, so focus on an inner part of a control still counts as that
        // control. With no such ancestor it answers "nothing".
        const auto focusedControl = [] {
            QWidget *w = QApplication::focusWidget();
            while (w && !w->objectName().contains(
                            QRegularExpression("^(OpenRS|port|CloseRS|Edit|Button)")))
                w = w->parentWidget();
            return w ? w->objectName() : QString("nothing");
        };
        // Starts at one control and presses Tab the given number of times. The result includes the
        // starting control, so it holds steps + 1 names.
        const auto walk = [&](const QString &from, int steps) {
            s.window.findChild<QWidget *>(from)->setFocus(Qt::TabFocusReason);
            QStringList visited{focusedControl()};
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << focusedControl();
            }
            return visited;
        };

        QStringList expected{"OpenRS", "port"}; // CloseRS is disabled at start
        // Within a group, Tab visits the four value boxes before the four buttons. For g = 1 that
        // is Edit5 to Edit8, then Button5 to Button8.
        for (int g = 0; g < 4; ++g) {
            for (int c = 1; c <= 4; ++c)
                expected << QString("Edit%1").arg(4 * g + c);
            for (int c = 1; c <= 4; ++c)
                expected << QString("Button%1").arg(4 * g + c);
        }
        expected << "Button17"
                 << "Button18"
                 << "OpenRS";
        // The list holds 2 + 32 + 3 = 37 names, so 36 Tab presses are made; the last one wraps
        // round from Button18 to OpenRS.
        QCOMPARE(walk("OpenRS", int(expected.size()) - 1), expected);

        // Now OpenRS and the port box, which names the open port, are disabled.
        s.open();
        QCOMPARE(walk("CloseRS", 1), (QStringList{"CloseRS", "Edit1"}));
        // The wrap now skips OpenRS and the port box, since disabled controls take no focus, and
        // lands on CloseRS.
        QCOMPARE(walk("Button18", 1), (QStringList{"Button18", "CloseRS"}));
    }

    // Covers the two limits of a value box, its length and its character set, for typing and for
    // pasting. Typing loses just the refused character, while a paste with a refused character is
    // dropped whole.
    void valueBoxesTakeEightCodePageCharacters()
    {
        Session s;
        QLineEdit *edit = s.edit(1);
        QTest::keyClicks(edit, "123456789");
        QCOMPARE(edit->text(), QString("12345678"));

        edit = s.edit(2);
        // keyClicks passes its text through Latin-1, where the euro sign would be lost before it
        // reached the box, so typeText is used. Of the four characters typed, only the euro sign
        // is left out.
        typeText(edit, "1€2°");
        QCOMPARE(edit->text(), QString("12°"));

        edit = s.edit(3);
        QApplication::clipboard()->setText("abcdefghijkl");
        edit->setFocus();
        // A paste that is merely too long is not refused: the first eight of the twelve characters
        // go in.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString("abcdefgh"));

        edit = s.edit(4);
        QTest::keyClicks(edit, "5");
        QApplication::clipboard()->setText("1€");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // The "1" in front of the euro sign is not taken either. The box keeps its "5", so a
        // half-accepted paste cannot pass for a value.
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
        // With the cursor at 0 in "cd", the pasted "12\r3" is cut at the CR to "12" and inserted
        // in front, giving "12cd". The cut applies to the pasted text and not to what the box
        // already held.
        QTest::newRow("what followed the cursor stays") << "cd" << 0 << "12\r3"
                                                        << "12cd";
        QTest::newRow("a tab refuses the whole paste") << "5" << 1 << "1\t2"
                                                       << "5";
        QTest::newRow("so does an escape character") << "" << 0 << "\x1b[2J"
                                                     << "";
        // The character is built from its code because a lone byte 0x85 in the literal would not
        // be valid UTF-8.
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
        // Typing leaves the cursor at the end, so the row's position is set afterwards, and before
        // the paste that depends on it.
        edit->setCursorPosition(cursor);
        QApplication::clipboard()->setText(pasted);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), shown);
        s.click("Button2");
        // The message shows that what is displayed is what is sent, with no hidden remainder of
        // the paste. Byte 0x01 stands for the second channel. Where the box ended up empty, that
        // single byte is the whole message.
        QCOMPARE(s.device.expectExactly(QByteArray(1, 0x01) + shown.toLatin1()), QString());
    }

    // The refused characters U+0001, U+007F and tab vanish one at a time, and the digits typed
    // between them still arrive, unlike a paste, which one such character spoils.
    void typedControlCharactersAreRefused()
    {
        Session s;
        QLineEdit *edit = s.edit(1);
        typeText(edit, QString("1") + QChar(0x01) + "2" + QChar(0x7F) + "\t3");
        QCOMPARE(edit->text(), QString("123"));
    }

    void typicalEvent()
    {
        Session s;
        s.open();
        QTest::keyClicks(s.edit(2), "12.5");
        s.click("Button2");
        // A channel message is one byte, the button number minus one, followed by the text of the
        // box. For Button2 with "12.5" that is 0x01 and then the characters 1, 2, point and 5,
        // with no terminator.
        QCOMPARE(s.device.expectExactly(bytes({0x01, 0x31, 0x32, 0x2E, 0x35})), QString());
        QVERIFY(s.errors.boxes().isEmpty());

        const termios line = s.device.lineSettings();
        QCOMPARE(cfgetospeed(&line), speed_t(B19200));
        // Masking first leaves just the bits of interest. A result of exactly CS8 means eight data
        // bits, no parity, one stop bit and no RTS/CTS flow control.
        QCOMPARE(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
        QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
        // Without ICANON the line does not hold bytes back until a line end, and without ECHO it
        // does not send received bytes back to the device.
        QCOMPARE(line.c_lflag & (ICANON | ECHO), tcflag_t(0));
    }

    void everyButtonSendsItsMessage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("expected");
        // Each box k holds the text "k" (two digits from 10 on); H4 stays empty.
        QByteArray all(1, '\0');
        // Builds the single messages and the Send all message in one pass. For k = 10 the single
        // one is byte 9 followed by "10". Send all becomes byte 0 followed by
        // "123456789101112131415", with no separators and nothing for the empty sixteenth box.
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
        // Fills the first fifteen boxes and leaves the sixteenth empty, to match the table.
        // Button16 is therefore expected to send its lone byte 0x0F without an error box.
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
            // The remainder keeps the first digit single, so each value is exactly eight
            // characters: k = 10 gives "0.234567". With "10.234567" the box would drop the ninth
            // character and the expected bytes would be wrong.
            const QString value = QString("%1.234567").arg(k % 10);
            QTest::keyClicks(s.edit(k), value);
            expected += value.toLatin1();
        }
        s.click("Button17");
        // One leading byte plus 16 * 8 characters makes 129. This guards the expected data itself,
        // before it is compared with what the device got.
        QCOMPARE(expected.size(), 129);
        QCOMPARE(s.device.expectExactly(expected), QString());
    }

    // The leading space, 0x20, has to arrive as well: the value is passed on as text, without
    // trimming or reading it as a number.
    void spacesAndSignsAreSentAsTyped()
    {
        Session s;
        s.open();
        QTest::keyClicks(s.edit(7), " -3.5");
        s.click("Button7");
        QCOMPARE(s.device.expectExactly(bytes({0x06, 0x20, 0x2D, 0x33, 0x2E, 0x35})), QString());
    }

    // Goes through the window by keyboard alone. Enter presses a focused button and, in a value
    // box, that channel's button, but does nothing in the port box, which is why the port is
    // opened here without openPort and its mouse click.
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
        // The literal is split because a hex escape takes in as many hex digits as follow it:
        // written in one piece, the "12" of the value would become part of the escape.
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
        // Silence can only be shown by waiting, so the device is read for a fixed time and must
        // yield nothing. The Shift+Enter and the event flagged as auto-repeat are both covered by
        // this one wait.
        QCOMPARE(s.device.readFor(200ms), QByteArray());
        QVERIFY(s.errors.boxes().isEmpty());
    }

    // Return closes a box on its way down and is still held when the box has gone; Wine then
    // hands that press to the button that has the focus again. It presses nothing there.
    void enterThatClosedABoxPressesNothingElse()
    {
        // A Session is not used because its catcher would answer the box itself. This test has to
        // close the box with a key press and control what comes right after.
        TForm1 window{listing("")};
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPushButton *u2 = findChannelButton(window, 2);
        QStringList shown;
        QMessageBox *first = nullptr;
        QTimer boxes;
        // The click below does not return while the modal box is up, so the box has to be handled
        // from inside its own event loop, by this timer. The first box is remembered, which keeps
        // later ticks from handling it again.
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
            // Queued, so that the keys are sent after this timer handler has returned and not from
            // within it. The first press closes the box. The second plays the key that is still
            // held, now handed to the button, and must not bring up another box.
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
        // One entry means that the held key pressed nothing. Had it sent again, the timer would
        // have recorded a second text before ending that box.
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
        // Sends a key event with a chosen timestamp and without the auto-repeat flag, so the times
        // are what is left to tell a held key from a new press.
        const auto send = [&](QEvent::Type type, quint64 at) {
            const QString text = key == Qt::Key_Space ? QString(" ") : QString("\r");
            QKeyEvent event(type, key, Qt::NoModifier, text);
            event.setTimestamp(at);
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::KeyPress, 1000);
        // Imitates a key held from 1000 on: six release and press pairs at 1250, 1290 and so on up
        // to 1450, each pair sharing one timestamp. The real release comes at 1490, and the whole
        // run must send a single message.
        for (quint64 at = 1250; at <= 1450; at += 40) {
            send(QEvent::KeyRelease, at);
            send(QEvent::KeyPress, at);
        }
        send(QEvent::KeyRelease, 1490);
        const QByteArray u2 = bytes({0x01, '1', '2', '.', '5'});
        QCOMPARE(s.device.expectExactly(u2), QString());
        // This press comes 1510 ms after the last release instead of at the same moment, so it is
        // a new one and sends the message a second time.
        send(QEvent::KeyPress, 3000);
        send(QEvent::KeyRelease, 3100);
        QCOMPARE(s.device.expectExactly(u2), QString());
        QCOMPARE(s.edit(2)->text(), QString("12.5"));
        QVERIFY(s.errors.boxes().isEmpty());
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
        // An emoji takes two UTF-16 units. The note has to show them as one character with one
        // code point, U+1F600, and not as two halves.
        QTest::newRow("an emoji") << "12" << QString("\U0001F600") << false
                                  << QString("\u201C\U0001F600\u201D (U+1F600)") + codePage;
        QTest::newRow("a pasted tab") << "12" << QString("3\t4") << true
                                      << QString("A tab is not taken: a value is printable text.");
        QTest::newRow("a pasted escape")
            << "12" << QString("\x1b[2J") << true
            << QString("The control character U+001B is not taken: a value is printable text.");
        // Reaching the length limit is no refusal of a character, so the ninth one is left out
        // without a note.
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
            // The text travels in one key event, so both halves of the emoji arrive together.
            // Key_unknown is used because no key code fits these characters.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, typed, Qt::NoModifier);
        }
        QCOMPARE(edit->text(), before);
        // Looks for the note among the window's direct children. It may be missing altogether
        // until something has been refused, so for a row without a tip both a missing and a hidden
        // note pass.
        const auto *note = s.window.findChild<QLabel *>("refusal", Qt::FindDirectChildrenOnly);
        if (tip.isEmpty()) {
            QVERIFY(!note || !note->isVisible());
            return;
        }
        QVERIFY(note);
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), tip);
        // At the box, just below it, within the window, and no click's target.
        const QPoint below = edit->mapTo(&s.window, QPoint(0, edit->height()));
        // The offset is measured from the box's lower left corner in window coordinates. x may be
        // negative, since a wide note has to move left to stay inside the window; y may lie
        // between 2 pixels above the box's lower edge and 24 below it.
        const QPoint at = note->pos() - below;
        QVERIFY2(at.x() <= 0 && at.y() >= -2 && at.y() <= 24,
                 qPrintable(QString("%1, %2 from the box's lower left").arg(at.x()).arg(at.y())));
        QVERIFY(s.window.rect().contains(note->geometry()));
        // childAt passes over widgets that are transparent to the mouse, so this shows that a
        // click on the note goes to whatever lies under it.
        QVERIFY(s.window.childAt(note->geometry().center()) != note);
        // The next key press takes it away, and goes where it was going.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!note->isVisible());
        // Backspace has to do both jobs at once: hide the note and still delete, so that "12"
        // becomes "1".
        QCOMPARE(edit->text(), before.chopped(1));
    }

    void sendingWithoutALinkSendsNothingAndSaysSo()
    {
        Session s;
        // One sample of each kind of button: a channel, Send all and Clear all. Each click has to
        // give its own box, which makes the three equal texts compared below.
        for (const char *name : {"Button1", "Button17", "Button18"})
            s.click(name);
        QCOMPARE(s.errors.texts(), QStringList(3, "No port is open."));
        QVERIFY(s.button("Button1")->isEnabled() && s.button("Button17")->isEnabled());

        s.open();
        s.click("CloseRS");
        // Checked at once, without waiting, because nothing has been sent since the port was
        // opened. With messages pending, Close takes effect only after them, as
        // quickSendsGoInOrderBeforeAClose shows.
        QVERIFY(s.noLinkShown());
        s.click("Button18");
        QCOMPARE(s.errors.texts().size(), 4);
        QCOMPARE(s.device.readFor(200ms), QByteArray());
    }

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
        // The message has to give the reason and the name as typed. For the row with the empty
        // name the second condition holds for any text, so there the reason alone decides.
        QVERIFY2(box.text.contains(reason) && box.text.contains(name), qPrintable(box.text));
        QVERIFY(s.noLinkShown());
        s.click("Button1");
        QCOMPARE(s.errors.texts().last(), QString("No port is open."));
    }

    void regularFileAsPortIsNotTouched()
    {
        Session s;
        QTemporaryDir dir;
        // The file lives in a temporary directory that is deleted with its object at the end of
        // the test.
        const QString path = dir.filePath("capture.bin");
        {
            // The inner block closes the file, which writes its content to disk before the window
            // tries to open the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("original");
        }
        s.openPort(path);
        QVERIFY(s.noLinkShown());
        // value(0) gives an empty string if no box was recorded, so the check fails with a message
        // where an index into an empty list would stop the program.
        QVERIFY2(s.errors.texts().value(0).contains("is not a serial port"),
                 qPrintable(s.errors.texts().join('\n')));
        s.click("Button18");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Equal content shows that the failed open did not truncate the file and that the later
        // Clear all click wrote nothing to it.
        QCOMPARE(file.readAll(), QByteArray("original"));
    }

    void portHeldElsewhereIsInUse()
    {
        Session s;
        TBlockSerial other;
        // The rival holder is in this same process, so the exclusive hold on the port has to work
        // between two handles of one program and not just between programs.
        QVERIFY(other.open(s.device.slavePath()));
        s.openPort(s.device.slavePath());
        QVERIFY(s.noLinkShown());
        QVERIFY2(s.errors.texts().value(0).contains("in use by another program"),
                 qPrintable(s.errors.texts().join('\n')));
    }

    void unplugIsShownOnceAndCloses_data()
    {
        QTest::addColumn<QString>("sender");
        // An empty sender means that nobody clicks: the window has to notice the loss on its own.
        // The other rows click before events are processed, so the failing send may be what
        // discovers it.
        QTest::newRow("idle") << "";
        QTest::newRow("sending a channel") << "Button2";
        QTest::newRow("sending all") << "Button17";
        QTest::newRow("clearing all") << "Button18";
    }

    // The pty's own node under /dev/pts goes with its master, as /dev/ttyUSB0 goes with its
    // adapter; a click before the window has heard of it finds the line gone.
    void unplugIsShownOnceAndCloses()
    {
        QFETCH(QString, sender);
        Session s;
        s.open();
        QTest::keyClicks(s.edit(2), "12.5");
        s.device.hangUp();
        if (!sender.isEmpty())
            s.click(sender);
        // The loss can be discovered by the send and by the watch on the device. Whichever comes
        // first, there has to be one box with the same text, and the wait below gives a second
        // report time to show up.
        QTRY_COMPARE(s.errors.boxes().size(), 1);
        QCOMPARE(s.errors.texts().front(), goneText.arg(s.device.slavePath()));
        QVERIFY(s.noLinkShown());
        QTest::qWait(200);
        QCOMPARE(s.errors.boxes().size(), 1);
        s.click("Button2");
        QCOMPARE(s.errors.texts().last(), QString("No port is open."));
    }

    // Follows one link through three devices: the one unplugged, a pty with another adapter name
    // and a pty with the first adapter's name. The port's path stays the same throughout, so the
    // adapter name is what decides whether the window opens it.
    void onlyTheSameAdapterIsOpenedAgain()
    {
        Session s;
        PtyDevice other;
        PtyDevice same;
        PortLink link;
        QTest::keyClicks(s.edit(2), "12.5");
        // The window puts its news in front of the usual description, so the original is kept for
        // building the expected texts and for checking that Close brings it back.
        const QString accessibleBefore = findPortBox(s.window)->accessibleDescription();
        s.openThenUnplug(link);
        const QString label = QString("%1 (%2)").arg(link.path(), s.device.slavePath());
        QCOMPARE(s.errors.texts().front(), goneText.arg(label) + comesBackText);
        QVERIFY(s.noLinkShown());
        const QString waiting = "Port " + link.path() +
                                " is gone; it opens again by itself when the same adapter "
                                "comes back.";
        QCOMPARE(findPortBox(s.window)->accessibleDescription(), waiting + " " + accessibleBefore);

        // The adapter is named before the link points to its pty, because the window may ask as
        // soon as the link is back and would otherwise get an empty name.
        s.adapters[other.slavePath()] = "adapter B";
        QVERIFY(link.pointAt(other));
        const QString refused =
            "A different adapter is on " + link.path() + " now; it is not opened by itself.";
        // The window finds the changed link in its own time, so the tool tip is polled with events
        // running. Once the refusal shows, the state can be checked directly.
        QTRY_VERIFY2(findPortBox(s.window)->toolTip().contains(refused),
                     qPrintable(findPortBox(s.window)->toolTip()));
        QCOMPARE(findPortBox(s.window)->accessibleDescription(), refused + " " + accessibleBefore);
        QVERIFY(s.noLinkShown());
        s.click("Button2");
        QCOMPARE(s.errors.texts().last(), QString("No port is open."));
        // The click on Button2 must not have reached the foreign device, although it now sits
        // under the name that the operator had opened.
        QCOMPARE(other.readFor(200ms), QByteArray());

        link.remove();
        s.adapters[same.slavePath()] = "adapter A";
        QVERIFY(link.pointAt(same));
        QTRY_VERIFY(!s.noLinkShown());
        const QString reopened =
            "Opened again by itself: the same adapter came back on " + link.path() + ".";
        QVERIFY2(findPortBox(s.window)->toolTip().contains(reopened),
                 qPrintable(findPortBox(s.window)->toolTip()));
        QCOMPARE(findPortBox(s.window)->accessibleDescription(), reopened + " " + accessibleBefore);
        s.click("Button2");
        QCOMPARE(same.expectExactly(bytes({0x01, '1', '2', '.', '5'})), QString());
        // The two boxes are the report of the unplugging and the refused click. The failed match
        // and the reopening are told in the tool tip and description, without a box.
        QCOMPARE(s.errors.boxes().size(), 2);

        // Close is the operator's again, and says nothing more.
        s.click("CloseRS");
        QVERIFY(s.noLinkShown());
        QCOMPARE(findPortBox(s.window)->accessibleDescription(), accessibleBefore);
    }

    void anotherNameInTheBoxEndsTheWait()
    {
        Session s;
        PtyDevice same;
        PortLink link;
        s.openThenUnplug(link);
        const QString label = QString("%1 (%2)").arg(link.path(), s.device.slavePath());
        QCOMPARE(s.errors.texts().front(), goneText.arg(label) + comesBackText);
        // One typed character makes the box hold another name, and that ends the wait for the old
        // port.
        QTest::keyClicks(findPortBox(s.window)->lineEdit(), "x");

        s.adapters[same.slavePath()] = "adapter A";
        QVERIFY(link.pointAt(same));
        // No event marks something that must not happen, so a fixed time is allowed in which a
        // reopening could show itself.
        QTest::qWait(300);
        QVERIFY(s.noLinkShown());
        QCOMPARE(findPortBox(s.window)->toolTip(), QString());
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
        // Close is queued behind the messages, so the buttons change some time after the click and
        // the state has to be waited for.
        QTRY_VERIFY(s.noLinkShown());
        QVERIFY2(s.errors.boxes().isEmpty(), qPrintable(s.errors.texts().join('\n')));
    }

    // Closing the window right after a few quick clicks still sends them, each after its pause.
    void lastClicksGoOutWhenTheWindowCloses()
    {
        ErrorBoxCatcher errors;
        PtyDevice device;
        {
            // The inner block destroys the window before the device is read. The catcher and the
            // pty are declared outside it, so they outlive the window and take in what it still
            // sends while closing.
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

    // A message still waiting for its pause when the device goes away is not sent, is told
    // to the journal as not sent, and adds no box of its own.
    void unplugWhileAMessageWaits()
    {
        Session s;
        QStringList outcomes;
        // Collects one entry per attempted message: an empty string for one that was sent, the
        // error text for one that was not.
        connect(&s.window, &TForm1::messageAttempted, this,
                [&outcomes](const SentMessage &, const QString &error) { outcomes << error; });
        s.open();
        // The first click goes out at once; the second falls within the pause after it and is
        // therefore still waiting when the device hangs up. The outcomes below have to come in
        // that order.
        s.click("Button18");
        s.click("Button18");
        s.device.hangUp();
        QTRY_COMPARE(s.errors.boxes().size(), 1);
        QCOMPARE(s.errors.texts().front(), goneText.arg(s.device.slavePath()));
        QTRY_COMPARE(outcomes.size(), 2);
        QCOMPARE(outcomes.front(), QString());
        // Dropped at the unplug, or failed on the line if its pause ended first.
        QVERIFY(!outcomes.back().isEmpty());
        QVERIFY(s.noLinkShown());
        QTest::qWait(200);
        QCOMPARE(s.errors.boxes().size(), 1);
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
        // Typing into the locked box must change nothing, or the name shown could differ from the
        // port that is open.
        QTest::keyClicks(box->lineEdit(), "x");
        QCOMPARE(box->currentText(), s.device.slavePath());
        s.click("CloseRS");
        QVERIFY(box->isEnabled());

        s.openThenUnplug(link);
        QVERIFY(s.noLinkShown());
        QVERIFY(box->isEnabled());
        QTest::keyClicks(box->lineEdit(), "x");
        // After the unplug the box still holds the link's path, so the typed character lands
        // behind it.
        QCOMPARE(box->currentText(), link.path() + "x");
    }

    void stalledDeviceIsReportedAndGetsNoStaleBytes()
    {
        Session s;
        s.open();
        QTest::keyClicks(s.edit(2), "12.5");
        s.device.stopReading();
        // Started just before the click, because the send is finished, with its error box
        // answered, by the time the click returns. The window must not hang on a device that takes
        // no data, so the click has to take less than two seconds.
        QElapsedTimer clock;
        clock.start();
        s.click("Button2");
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(s.errors.boxes().size(), 1);
        QVERIFY2(s.errors.texts().front().contains("took no data"),
                 qPrintable(s.errors.texts().front()));

        s.device.resumeReading();
        // Once the device reads again, nothing of the failed message may turn up. Leftover bytes
        // would run into the next message, which is why Clear all has to arrive alone afterwards.
        QCOMPARE(s.device.readFor(300ms), QByteArray());
        s.click("Button18");
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
    }

    void openCloseOpenClose()
    {
        Session s;
        PtyDevice second;
        // Uses two ptys in turn to show that the window keeps nothing of the first port when it
        // opens the second.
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
            // The second window is built and destroyed within this block, while the first one
            // holds the port.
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
        // close() returns false if the window refuses to close, for instance after a question
        // answered with no, so a true result and no boxes together mean that nothing was asked.
        QVERIFY(s.window.close());
        QVERIFY(s.errors.boxes().isEmpty());
    }

    void portBoxIsFilledFromTheList_data()
    {
        QTest::addColumn<QString>("listText");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("no ports") << "" << QStringList{} << "";
        QTest::newRow("COM1 and COM2") << "COM1,COM2" << QStringList{"COM1", "COM2"} << "COM1";
        QTest::newRow("COM10 then COM3 preselects COM10")
            << "COM10,COM3" << QStringList{"COM10", "COM3"} << "COM10";
        QTest::newRow("COM3 then COM1 unsorted")
            << "COM3,COM1" << QStringList{"COM3", "COM1"} << "COM3";
        QTest::newRow("ttyUSB0 whole")
            << "ttyUSB0,ttyS0" << QStringList{"ttyUSB0", "ttyS0"} << "ttyUSB0";
        QTest::newRow("a quoted name shows unquoted")
            << "\"USB Serial\",COM1" << QStringList{"USB Serial", "COM1"} << "USB Serial";
        // A quoted empty string is one entry with an empty name, while an empty text is a list
        // without entries. The displayed text is "" in both cases, so the item count is what tells
        // them apart.
        QTest::newRow("one empty entry") << "\"\"" << QStringList{""} << "";
    }
    void portBoxIsFilledFromTheList()
    {
        QFETCH(QString, listText);
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        // The catcher has to exist before the window, whose constructor already reads the list and
        // could report a failure.
        ErrorBoxCatcher errors;
        TForm1 window(listing(listText.toStdString()));
        QStringList shown;
        for (int i = 0; i < findPortBox(window)->count(); ++i)
            shown << findPortBox(window)->itemText(i);
        QCOMPARE(shown, items);
        QCOMPARE(findPortBox(window)->currentText(), text);
        QVERIFY(errors.boxes().isEmpty());
    }

    void portBoxFollowsThePortsEachTimeItDropsDown()
    {
        // The lister shares these two values with the test, which changes them between drop-downs
        // to play ports that come and go and a list that cannot be read.
        auto listed = std::make_shared<std::string>("ttyS0");
        auto failing = std::make_shared<bool>(false);
        ErrorBoxCatcher errors;
        TForm1 window([listed, failing] {
            if (*failing)
                return PortListText{{},
                                    PortListFailure{PortListFailure::Code::Unreadable, {}, "x"}};
            return PortListText{*listed, {}};
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto items = [&window] {
            QStringList shown;
            for (int i = 0; i < findPortBox(window)->count(); ++i)
                shown << findPortBox(window)->itemText(i);
            return shown;
        };
        // Opens the list, which is the moment when the window reads the ports again, and closes it
        // straight away so that the popup does not stay in the way.
        const auto dropDown = [&window] {
            findPortBox(window)->showPopup();
            findPortBox(window)->hidePopup();
        };

        findPortBox(window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(window)->lineEdit(), "ttyUSB");
        // The cursor is put in the middle on purpose: refilling the list must disturb neither the
        // half-typed name nor the place where the operator is editing it.
        findPortBox(window)->lineEdit()->setCursorPosition(3);
        *listed = "ttyUSB0,ttyS0";
        // The lister already answers with two ports, but the box still shows one, since nothing
        // has been dropped down since the change.
        QCOMPARE(items(), QStringList{"ttyS0"});
        dropDown();
        QCOMPARE(items(), (QStringList{"ttyUSB0", "ttyS0"}));
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyUSB"));
        QCOMPARE(findPortBox(window)->lineEdit()->cursorPosition(), 3);

        // Picks ttyUSB0, which then disappears from the ports. The list loses it, but the chosen
        // text stays in the box.
        findPortBox(window)->setCurrentIndex(0);
        *listed = "ttyS0";
        dropDown();
        QCOMPARE(items(), QStringList{"ttyS0"});
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyUSB0"));

        *failing = true;
        // The same failure met twice in a row is reported once, and the last good list stays in
        // place.
        dropDown();
        dropDown();
        QCOMPARE(errors.texts(), QStringList{"The serial port list cannot be read: x."});
        QCOMPARE(items(), QStringList{"ttyS0"});
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyUSB0"));

        // A failure after a good read is news again.
        *failing = false;
        dropDown();
        *failing = true;
        dropDown();
        QCOMPARE(errors.boxes().size(), 2);
    }

    void portsAreDescribedInTheirToolTips()
    {
        // The describer gets the port names together and answers with one description for each, in
        // the same order. An empty description means nothing is known, and that port gets no tool
        // tip.
        TForm1 window(listing("ttyUSB0,ttyS0,ttyS1"), [](const std::vector<std::string> &names) {
            std::vector<std::string> descriptions;
            for (const std::string &name : names)
                descriptions.push_back(name == "ttyUSB0" ? "FTDI <b>FT232R</b>\nUSB ID 0403:6001"
                                       : name == "ttyS0" ? "Driver serial8250 (platform)"
                                                         : "");
            return descriptions;
        });
        const auto tip = [&window](int index) {
            return findPortBox(window)->itemData(index, Qt::ToolTipRole).toString();
        };
        // Shown as the system wrote it: a product name is not markup.
        QVERIFY2(tip(0).contains("FTDI &lt;b&gt;FT232R&lt;/b&gt;<br>\nUSB ID 0403:6001"),
                 qPrintable(tip(0)));
        QVERIFY(tip(1).contains("Driver serial8250 (platform)"));
        QCOMPARE(tip(2), QString());
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyUSB0"));
        // The box takes over the tip of the entry it shows, from the start and whenever the text
        // changes. "ttyS" matches no entry and clears the tip; the added "0" makes it ttyS0 and
        // brings that entry's tip.
        QCOMPARE(findPortBox(window)->toolTip(), tip(0));

        findPortBox(window)->setCurrentIndex(1);
        QCOMPARE(findPortBox(window)->toolTip(), tip(1));
        findPortBox(window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(window)->lineEdit(), "ttyS");
        QCOMPARE(findPortBox(window)->toolTip(), QString());
        QTest::keyClicks(findPortBox(window)->lineEdit(), "0");
        QCOMPARE(findPortBox(window)->toolTip(), tip(1));
    }

    void dropDownShowsWholeNames_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion, as on Linux") << "Fusion";
        QTest::newRow("Windows") << "Windows";
    }
    void dropDownShowsWholeNames()
    {
        QFETCH(QString, style);
        std::vector<std::string> names;
        // Produces nineteen names of nearly equal length, from COM14 to COM248. The one long path
        // after them is what the drop-down has to make room for.
        for (int i = 1; i <= 19; ++i)
            names.push_back("COM" + std::to_string(i * 13 + 1));
        names.push_back("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        TForm1 window(listing(toCommaText(names)));
        // setStyle does not take ownership, so the style is held here. It is declared after the
        // window and so destroyed before it, which is why the box is given the default style back
        // at the end.
        std::unique_ptr<QStyle> look(QStyleFactory::create(style));
        QVERIFY(look);
        findPortBox(window)->setStyle(look.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The helper returns a description of the first thing wrong, or an empty string. The
        // rectangle is the box's own geometry, which must not grow with the long name.
        QCOMPARE(wholeNamesFault(findPortBox(window), QRect(279, 16, 65, 21)), QString());
        findPortBox(window)->setStyle(nullptr);
    }

    void aLongNameShowsFromItsStart()
    {
        // With the C++ escapes undone, the names are \\.\COM15 and \\.\COM150. They are long for a
        // box 65 pixels wide.
        TForm1 window(listing("\\\\.\\COM15,\\\\.\\COM150"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLineEdit *edit = findPortBox(window)->lineEdit();
        QCOMPARE(edit->text(), QString("\\\\.\\COM15"));
        // With the cursor at 0 a line edit shows the beginning of a text that does not fit; with
        // the cursor at the end it would scroll and hide the start of the name.
        QCOMPARE(edit->cursorPosition(), 0);
        findPortBox(window)->showPopup();
        QAbstractItemView *view = findPortBox(window)->view();
        QTRY_VERIFY(view->isVisible());
        const QRect second = view->visualRect(view->model()->index(1, 0));
        // Item views receive mouse events on their viewport, and visualRect is in viewport
        // coordinates, so the click goes there and not to the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(edit->text(), QString("\\\\.\\COM150"));
        QCOMPARE(edit->cursorPosition(), 0);
        // What the operator types stays where the operator's cursor is.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, "1");
        QCOMPARE(edit->cursorPosition(), edit->text().size());
    }

    void screenReadersHearTheChosenPort()
    {
        TForm1 window(listing("ttyUSB0,ttyS0,ttyS1"), [](const std::vector<std::string> &names) {
            std::vector<std::string> descriptions;
            for (const std::string &name : names)
                descriptions.push_back(name == "ttyUSB0" ? "FTDI FT232R USB UART\nUSB ID 0403:6001"
                                       : name == "ttyS0" ? "Driver serial8250 (platform)"
                                                         : "");
            return descriptions;
        });
        // Asks anew on each call, as a screen reader would, because the description follows the
        // text in the box.
        const auto heard = [&window] {
            return QAccessible::queryAccessibleInterface(findPortBox(window))
                ->text(QAccessible::Description);
        };
        QCOMPARE(heard(), QString("FTDI FT232R USB UART\nUSB ID 0403:6001"));
        findPortBox(window)->setCurrentIndex(1);
        QCOMPARE(heard(), QString("Driver serial8250 (platform)"));
        // A port the system knows nothing of, and a typed name, get what the box is for.
        const QString whatTheBoxIs =
            "The serial port that Open opens; pick a listed port or type its name.";
        findPortBox(window)->setCurrentIndex(2);
        QCOMPARE(heard(), whatTheBoxIs);
        findPortBox(window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(window)->lineEdit(), "ttyS");
        QCOMPARE(heard(), whatTheBoxIs);
        QTest::keyClicks(findPortBox(window)->lineEdit(), "0");
        QCOMPARE(heard(), QString("Driver serial8250 (platform)"));
    }

    // The real sysfs reader, against a tree that breaks between two drop-downs.
    void aBrokenSysfsTreeIsShownAndKeepsTheList()
    {
        // Builds a minimal copy of the sysfs layout in a temporary directory: one port directory
        // with a "device" link, reached through the link class/tty.
        QTemporaryDir root;
        const QString tty = root.filePath("devices/pnp0/00:05/tty/ttyS0");
        QVERIFY(QDir().mkpath(tty) && QDir().mkpath(root.filePath("class")));
        // The first argument is the link's target, taken relative to the link's own directory.
        // From tty/ttyS0, "../.." leads to 00:05, the device that the port belongs to.
        QVERIFY(QFile::link("../..", tty + "/device"));
        QVERIFY(QFile::link("../devices/pnp0/00:05/tty", root.filePath("class/tty")));
        const std::filesystem::path classTty = root.filePath("class/tty").toStdString();
        ErrorBoxCatcher errors;
        TForm1 window([classTty] {
            const PortNames ports = sysfsPortNames(classTty);
            return PortListText{toCommaText(ports.names), ports.failure};
        });
        QCOMPARE(findPortBox(window)->count(), 1);
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyS0"));

        QVERIFY(QFile::remove(root.filePath("class/tty")));
        // The link is replaced by one that points to itself, so following it never ends and the
        // system reports too many levels of symbolic links.
        QVERIFY(QFile::link("tty", root.filePath("class/tty")));
        findPortBox(window)->showPopup();
        findPortBox(window)->hidePopup();
        // The second drop-down meets the same failure and must not add a box, as the single
        // expected text shows.
        findPortBox(window)->showPopup();
        findPortBox(window)->hidePopup();
        QCOMPARE(errors.texts(),
                 QStringList{"The serial port list cannot be read: " + root.filePath("class/tty") +
                             ": Too many levels of symbolic links."});
        QCOMPARE(findPortBox(window)->count(), 1);
        QCOMPARE(findPortBox(window)->itemText(0), QString("ttyS0"));
    }

    void failedListingIsShownAndLeavesTheBoxEmpty()
    {
        ErrorBoxCatcher errors;
        // The failure is made up by the lister, so a registry error can be tested on a system
        // without a registry. It strikes during construction, when there is no earlier list to
        // keep, so the box stays empty.
        TForm1 window([] {
            return PortListText{{}, PortListFailure{PortListFailure::Code::ValueNotText, "x", {}}};
        });
        QCOMPARE(errors.boxes().size(), 1);
        QCOMPARE(errors.boxes().front().title, QString("RS232 tester"));
        QCOMPARE(errors.texts().front(),
                 QString("The serial port list cannot be read: registry value \"x\" is not text."));
        QCOMPARE(findPortBox(window)->count(), 0);
        QCOMPARE(findPortBox(window)->currentText(), QString());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
