// The window on X11 as a person uses it: the real xcb platform on an X server of the test's
// own, with keys and clicks that come through the server (XTest), the server's own key
// repeat, real focus and real popups. A pty is the device; its bytes are stamped as they
// arrive.
#include "ArrivalRecorder.h"
#include "Bytes.h"
#include "Controls.h"
#include "ErrorBoxCatcher.h"
#include "LineSettings.h"
#include "PtyDevice.h"
#include "Unit1.h"
#include "XDisplay.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

XDisplay *display = nullptr;

bool xdotool(const QStringList &arguments)
{
    return display->run(QStringLiteral("xdotool"), arguments);
}

QStringList pointAt(const QWidget *control, QPoint at)
{
    const QPoint screen = control->mapToGlobal(at);
    return {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())};
}

// Moves the pointer to the middle of `control` and clicks `count` times, `apart` between them.
bool clickOn(const QWidget *control, int count = 1, int apart = 10)
{
    return xdotool(pointAt(control, control->rect().center()) +
                   QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                               QString::number(count), QStringLiteral("--delay"),
                               QString::number(apart), QStringLiteral("1")});
}

// Counts the key presses that reach a control, the server's repeats among them, and tells
// when a key has been handled.
class KeySpy : public QObject
{
public:
    explicit KeySpy(QWidget *control) { control->installEventFilter(this); }
    int presses(Qt::Key key) const { return m_presses.value(key); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++m_presses[static_cast<Qt::Key>(static_cast<QKeyEvent *>(event)->key())];
        return false;
    }

private:
    QHash<Qt::Key, int> m_presses;
};

// The refusal of a character, as shown at the moment: a label that says why.
const QWidget *shownRefusal()
{
    for (const QWidget *widget : QApplication::allWidgets()) {
        const auto *label = qobject_cast<const QLabel *>(widget);
        if (label && label->isVisible() && label->text().contains(QStringLiteral("is not taken")))
            return label;
    }
    return nullptr;
}

TForm1::PortLister listing(const QString &commaText)
{
    return [text = commaText.toStdString()] {
        return PortListText{text, {}};
    };
}

// The window, shown and active on the test's display, with a pty as its device.
struct Session
{
    ErrorBoxCatcher errors;
    PtyDevice device;
    TForm1 window;

    explicit Session(const QString &listed = {})
        : window(listing(listed))
    {
        window.move(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
    }

    QPushButton *button(const QString &name) { return findButton(window, name); }

    // Types `text` into value box `number` with real keys.
    void type(int number, const QString &text)
    {
        QLineEdit *box = findValueBox(window, number);
        QVERIFY(clickOn(box));
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}));
        QTRY_COMPARE(box->text(), text);
    }

    void open()
    {
        findPortBox(window)->setEditText(device.slavePath());
        QVERIFY(clickOn(button(QStringLiteral("OpenRS"))));
        QTRY_VERIFY(button(QStringLiteral("CloseRS"))->isEnabled());
        QVERIFY2(errors.boxes().isEmpty(), qPrintable(errors.texts().join('\n')));
    }
};

// Waits until `expected` has arrived, and then a little longer for anything more.
QString arrivedExactly(const ArrivalRecorder &line, const QByteArray &expected)
{
    if (!QTest::qWaitFor([&] { return line.bytes().size() >= expected.size(); }, 10000))
        return QStringLiteral("only %1 of %2 bytes arrived")
            .arg(line.bytes().size())
            .arg(expected.size());
    QTest::qWait(300);
    const QByteArray got = line.bytes();
    if (got == expected)
        return {};
    return QStringLiteral("expected %1, got %2")
        .arg(QString::fromLatin1(expected.toHex(' ')), QString::fromLatin1(got.toHex(' ')));
}

const QByteArray u2Message = bytes({0x01, '1', '2', '.', '5'});

} // namespace

class TestWindowX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        // A person's keyboard: repeats after 250 ms, 25 a second.
        QVERIFY(display->run("xset", {"r", "on"}));
        QVERIFY(display->run("xset", {"r", "rate", "250", "25"}));
    }

    void heldKeySendsOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("inTheBox"); // else on U2's button
        QTest::newRow("Enter in U2's box") << "Return" << true;
        QTest::newRow("Enter on U2's button") << "Return" << false;
        QTest::newRow("Space on U2's button") << "space" << false;
    }

    // The server repeats a held key as more presses; each hold is one message.
    void heldKeySendsOnce()
    {
        QFETCH(QString, key);
        QFETCH(bool, inTheBox);
        Session s;
        s.open();
        s.type(2, "12.5");
        QWidget *focused =
            inTheBox ? static_cast<QWidget *>(findValueBox(s.window, 2)) : s.button("Button2");
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        const Qt::Key held = key == "space" ? Qt::Key_Space : Qt::Key_Return;
        KeySpy keys(focused);
        ArrivalRecorder line(s.device);
        for (int hold = 1; hold <= 5; ++hold) {
            const int pressesBefore = keys.presses(held);
            const int shiftsBefore = keys.presses(Qt::Key_Shift);
            QVERIFY(xdotool({"keydown", key}));
            QTest::qWait(2000); // the person holds the key this long
            QVERIFY(xdotool({"keyup", key, "key", "shift"}));
            // Shift comes after every repeat, so once it is here, all of them are.
            QTRY_VERIFY(keys.presses(Qt::Key_Shift) > shiftsBefore);
            QVERIFY2(keys.presses(held) - pressesBefore >= 10,
                     "the server did not repeat the held key");
            QCOMPARE(arrivedExactly(line, u2Message.repeated(hold)), QString());
        }
        QVERIFY(s.errors.boxes().isEmpty());
    }

    // A device takes an idle line as the end of a message: clicks faster than the pause
    // still send each message, whole and in order, after a silence of its own.
    void quickClicksKeepThePauseBetweenMessages()
    {
        Session s;
        s.open();
        s.type(2, "12.5");
        ArrivalRecorder line(s.device);
        constexpr int clicks = 5;
        QVERIFY(clickOn(s.button("Button2"), clicks, 10));
        QCOMPARE(arrivedExactly(line, u2Message.repeated(clicks)), QString());
        const auto times = line.times();
        for (int m = 1; m < clicks; ++m) {
            const auto first = static_cast<std::size_t>(m * u2Message.size());
            const auto silence = times[first] - times[first - 1];
            QVERIFY2(
                silence >= messageGap,
                qPrintable(
                    QString("%1 µs of silence before message %2")
                        .arg(std::chrono::duration_cast<std::chrono::microseconds>(silence).count())
                        .arg(m + 1)));
        }
        QVERIFY(s.errors.boxes().isEmpty());
    }

    void portBoxNamesTheOpenPort_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("typing another name") << "type";
        QTest::newRow("the wheel over the box") << "wheel";
        QTest::newRow("picking from the drop-down") << "pick";
    }

    void portBoxNamesTheOpenPort()
    {
        QFETCH(QString, how);
        PtyDevice other;
        Session s(other.slavePath());
        s.open();
        QComboBox *box = findPortBox(s.window);
        if (how == "type") {
            QVERIFY(clickOn(box->lineEdit()));
            QVERIFY(xdotool({"key", "ctrl+a", "type", other.slavePath()}));
        } else if (how == "wheel") {
            QVERIFY(
                xdotool(pointAt(box, box->rect().center()) +
                        QStringList{"click", "--repeat", "3", "5", "click", "--repeat", "3", "4"}));
        } else {
            QVERIFY(xdotool(pointAt(box, QPoint(box->width() - 6, box->height() / 2)) +
                            QStringList{"click", "1"}));
            // A locked box opens nothing; an open drop-down is used as a person would.
            if (QTest::qWaitFor([&] { return box->view()->isVisible(); }, 1000)) {
                const QRect entry = box->view()->visualRect(box->model()->index(0, 0));
                QVERIFY(xdotool(pointAt(box->view()->viewport(), entry.center()) +
                                QStringList{"click", "1"}));
                QTRY_VERIFY(!box->view()->isVisible());
            }
        }
        // Whatever came of it has been handled once the window answers a click.
        s.type(2, "12.5");
        QCOMPARE(box->currentText(), s.device.slavePath());

        // What the box shows is where sends go; after Close, the box is the operator's again.
        ArrivalRecorder line(s.device);
        QVERIFY(clickOn(s.button("Button2")));
        QCOMPARE(arrivedExactly(line, u2Message), QString());
        QVERIFY(clickOn(s.button("CloseRS")));
        QTRY_VERIFY(s.button("OpenRS")->isEnabled());
        QVERIFY(clickOn(box->lineEdit()));
        QVERIFY(xdotool({"key", "ctrl+a", "type", other.slavePath()}));
        QTRY_COMPARE(box->currentText(), other.slavePath());
        QVERIFY(s.errors.boxes().isEmpty());
    }

    void clickAfterARefusedPasteReachesTheControl_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("control");
        QTest::newRow("U2's button, below U2's box") << 2 << "Button2";
        QTest::newRow("Close, right of U4's box") << 4 << "CloseRS";
    }

    void clickAfterARefusedPasteReachesTheControl()
    {
        QFETCH(int, box);
        QFETCH(QString, control);
        Session s;
        s.open();
        s.type(box, "12.5");
        ArrivalRecorder line(s.device);
        QApplication::clipboard()->setText("3\t4");
        QVERIFY(xdotool({"key", "ctrl+v"}));
        QTRY_VERIFY(shownRefusal());
        QCOMPARE(findValueBox(s.window, box)->text(), QString("12.5"));

        QVERIFY(clickOn(s.button(control)));
        QTRY_VERIFY(!shownRefusal());
        if (control == "CloseRS") {
            QTRY_VERIFY(s.button("OpenRS")->isEnabled());
            QCOMPARE(arrivedExactly(line, {}), QString());
        } else {
            QCOMPARE(arrivedExactly(line, bytes({box - 1, '1', '2', '.', '5'})), QString());
        }
        QVERIFY(s.errors.boxes().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    XDisplay x;
    display = &x;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWindowX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowx11.moc"
