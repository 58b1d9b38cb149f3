// The port box: filled from the port list at each drop-down, its descriptions, and a list
// that cannot be read.
#include "WindowSession.h"

#include "CommaList.h"
#include "DropDown.h"
#include "SysfsPorts_linux.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

using namespace std::chrono_literals;

// Builds the window around a substitute port-list function and watches what the port box makes of
// its answers. The function is consulted when the window is constructed and again at a drop-down,
// so tests change the data behind it and then open the popup to make the change visible. Some
// tests also pass a source of port descriptions, which feeds both the tool tips and the accessible
// description. Where messages matter, an ErrorBoxCatcher is created before the window, because a
// failed read can already show a box during construction.
class TestWindowPortBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first listed name becomes the text and the order is kept as given, with no sorting. An
    // empty list and a list of one empty name both leave the text blank, so the item lists are
    // what tell those two rows apart.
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
        QTest::newRow("one empty entry") << "\"\"" << QStringList{""} << "";
    }
    void portBoxIsFilledFromTheList()
    {
        QFETCH(QString, listText);
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        ErrorBoxCatcher errors;
        // The window is not shown: the box has to be filled by the constructor alone.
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
        // Shared pointers let the test change the answer after the window has taken the function:
        // the captured copies point to the same string and flag.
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
        // Opening the popup triggers the re-read; it is closed at once so that it does not hold
        // the input the next steps need.
        const auto dropDown = [&window] {
            findPortBox(window)->showPopup();
            findPortBox(window)->hidePopup();
        };

        // Leaves half-typed text with the cursor inside it, so that a refill which replaced the
        // text or moved the cursor would show.
        findPortBox(window)->lineEdit()->clear();
        QTest::keyClicks(findPortBox(window)->lineEdit(), "ttyUSB");
        findPortBox(window)->lineEdit()->setCursorPosition(3);
        *listed = "ttyUSB0,ttyS0";
        // Changing the source alone does nothing; the old items stay until the next drop-down.
        QCOMPARE(items(), QStringList{"ttyS0"});
        dropDown();
        QCOMPARE(items(), (QStringList{"ttyUSB0", "ttyS0"}));
        // The refill must not select the new first item, although ttyUSB0 begins with the typed
        // text.
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyUSB"));
        QCOMPARE(findPortBox(window)->lineEdit()->cursorPosition(), 3);

        // Picks ttyUSB0, which then vanishes from the list. The name stays as the box's text even
        // though no item matches it any more.
        findPortBox(window)->setCurrentIndex(0);
        *listed = "ttyS0";
        dropDown();
        QCOMPARE(items(), QStringList{"ttyS0"});
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyUSB0"));

        *failing = true;
        // Two failed reads in a row give one message, so an operator who keeps opening the list is
        // not told the same thing repeatedly. The items from the last good read stay.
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
        // One box from the first run of failures and one from this failure make two; the good read
        // in between is what allowed the second.
        QCOMPARE(errors.boxes().size(), 2);
    }

    void portsAreDescribedInTheirToolTips()
    {
        TForm1 window(listing("ttyUSB0,ttyS0,ttyS1"), describedPorts);
        const auto tip = [&window](int index) {
            return findPortBox(window)->itemData(index, Qt::ToolTipRole).toString();
        };
        // Shown as the system wrote it: a product name is not markup.
        QVERIFY2(tip(0).contains("FTDI &lt;b&gt;FT232R&lt;/b&gt; USB UART<br>\nUSB ID 0403:6001"),
                 qPrintable(tip(0)));
        QVERIFY(tip(1).contains("Driver serial8250 (platform)"));
        // ttyS1 has no description, so its item gets no tool tip.
        QCOMPARE(tip(2), QString());
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyUSB0"));
        // The box itself carries the tip of the port it names, so the description can be read
        // without opening the list.
        QCOMPARE(findPortBox(window)->toolTip(), tip(0));

        findPortBox(window)->setCurrentIndex(1);
        QCOMPARE(findPortBox(window)->toolTip(), tip(1));
        findPortBox(window)->lineEdit()->clear();
        // The tip follows the text, not just the selection: "ttyS" matches no item and clears it,
        // and the added "0" completes ttyS0 and brings its tip back.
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
        // The short names run from COM14 to COM248 (19 * 13 + 1). Together with one far longer
        // path they make 20 entries, so the popup is tried with many rows and with a name much
        // wider than the 65-pixel box.
        std::vector<std::string> names;
        for (int i = 1; i <= 19; ++i)
            names.push_back("COM" + std::to_string(i * 13 + 1));
        names.push_back("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        TForm1 window(listing(toCommaText(names)));
        // QWidget::setStyle does not take ownership, so the test keeps the style alive for as long
        // as the box uses it. The factory returns null for a style it does not have.
        std::unique_ptr<QStyle> look(QStyleFactory::create(style));
        QVERIFY(look);
        findPortBox(window)->setStyle(look.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(wholeNamesFault(findPortBox(window), QRect(279, 16, 65, 21)), QString());
        // Locals are destroyed in reverse order, so the style goes before the window; the box has
        // to let go of it first.
        findPortBox(window)->setStyle(nullptr);
    }

    void aLongNameShowsFromItsStart()
    {
        // After C++ escaping the names are \\.\COM15 and \\.\COM150. They differ only at the end,
        // so the cursor position is checked along with the text.
        TForm1 window(listing("\\\\.\\COM15,\\\\.\\COM150"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLineEdit *edit = findPortBox(window)->lineEdit();
        QCOMPARE(edit->text(), QString("\\\\.\\COM15"));
        // A line edit scrolls to keep its cursor in view, so a cursor at 0 is what shows the start
        // of a name too long for the box.
        QCOMPARE(edit->cursorPosition(), 0);
        findPortBox(window)->showPopup();
        QAbstractItemView *view = findPortBox(window)->view();
        // The row's rectangle is needed for the click, so the popup must be on screen before it is
        // taken.
        QTRY_VERIFY(view->isVisible());
        const QRect second = view->visualRect(view->model()->index(1, 0));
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
        TForm1 window(listing("ttyUSB0,ttyS0,ttyS1"), describedPorts);
        // Queries the interface afresh at each call, so the answer reflects the current choice.
        // The text is plain: the <b> that the tool tip escapes is expected here literally.
        const auto heard = [&window] {
            return QAccessible::queryAccessibleInterface(findPortBox(window))
                ->text(QAccessible::Description);
        };
        QCOMPARE(heard(), QString("FTDI <b>FT232R</b> USB UART\nUSB ID 0403:6001"));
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
        // Completing a listed name by hand counts as choosing it, so the port's own description
        // replaces the general one.
        QTest::keyClicks(findPortBox(window)->lineEdit(), "0");
        QCOMPARE(heard(), QString("Driver serial8250 (platform)"));
    }

    // The real sysfs reader, against a tree that breaks between two drop-downs.
    void aBrokenSysfsTreeIsShownAndKeepsTheList()
    {
        // Builds a small sysfs-like tree. Relative links resolve from their own directory:
        // ttyS0/device leads up two levels to 00:05, and class/tty leads across to the tty
        // directory under it.
        QTemporaryDir root;
        const QString tty = root.filePath("devices/pnp0/00:05/tty/ttyS0");
        QVERIFY(QDir().mkpath(tty) && QDir().mkpath(root.filePath("class")));
        QVERIFY(QFile::link("../..", tty + "/device"));
        QVERIFY(QFile::link("../devices/pnp0/00:05/tty", root.filePath("class/tty")));
        const std::filesystem::path classTty = root.filePath("class/tty").toStdString();
        ErrorBoxCatcher errors;
        // The path is captured by value and the tree is read again on each call, so damage done
        // later is met at the next drop-down.
        TForm1 window([classTty] {
            const PortNames ports = sysfsPortNames(classTty);
            return PortListText{toCommaText(ports.names), ports.failure};
        });
        QCOMPARE(findPortBox(window)->count(), 1);
        QCOMPARE(findPortBox(window)->currentText(), QString("ttyS0"));

        QVERIFY(QFile::remove(root.filePath("class/tty")));
        // The new link points to its own name, so resolving it never ends and the system reports
        // too many levels of symbolic links.
        QVERIFY(QFile::link("tty", root.filePath("class/tty")));
        // Two drop-downs, yet one message is expected, as for any unbroken run of failures.
        findPortBox(window)->showPopup();
        findPortBox(window)->hidePopup();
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
        // For this code the message quotes the failure's second field as the registry value's
        // name; for Unreadable, used above, it ends with the third field instead.
        TForm1 window([] {
            return PortListText{{}, PortListFailure{PortListFailure::Code::ValueNotText, "x", {}}};
        });
        QCOMPARE(errors.boxes().size(), 1);
        QCOMPARE(errors.boxes().front().title, QString("RS232 tester"));
        QCOMPARE(errors.texts().front(),
                 QString("The serial port list cannot be read: registry value \"x\" is not text."));
        // No earlier good read exists to fall back on, so the box has neither items nor text.
        QCOMPARE(findPortBox(window)->count(), 0);
        QCOMPARE(findPortBox(window)->currentText(), QString());
    }
};

QTEST_MAIN(TestWindowPortBox)
#include "tst_windowportbox.moc"
