// The window as it first shows: its controls, where they sit, their names for a screen
// reader, and the order Tab walks them in.
#include "WindowSession.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QRegularExpression>

using namespace std::chrono_literals;

// Checks the freshly built window against fixed expectations, finding controls by object name and
// reading their Qt properties. The test slots build their own Session, so a resize or an opened
// port in one does not reach the next. Qt Test pairs a slot with its _data slot by name and runs
// it once per row, so a layout or naming failure is reported under the row's name. Resizing and
// Tab order are sequences in which later steps depend on earlier ones, so they run as single
// scenarios without a table.
class TestWindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Geometry is relative to the parent, so the parent's name belongs in the row: the same
    // rectangles recur in all four groups. The enabled column holds the state before a port is
    // opened.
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
        for (int k = 1; k <= 16; ++k) {
            // Channels run four to a group. For k = 6, g is 5 / 4 + 1 = 2 and x is 8 + 63 * 1 =
            // 71, which puts Edit6 and Button6 in the second column of GroupBox2. The step of 63
            // leaves 6 pixels between controls 57 wide.
            const int g = (k - 1) / 4 + 1;
            const int x = 8 + 63 * ((k - 1) % 4);
            const QString group = QString("GroupBox%1").arg(g);
            QTest::newRow(qPrintable(QString("Edit%1").arg(k)))
                << QString("Edit%1").arg(k) << group << QRect(x, 24, 57, 21) << "" << true;
            QTest::newRow(qPrintable(QString("Button%1").arg(k)))
                << QString("Button%1").arg(k) << group << QRect(x, 51, 57, 25)
                << channelNames[k - 1] << true;
        }
    }
    // The checks common to all rows come first, then the control's own type picks the rest. The
    // caption is compared for buttons and group boxes; for the edits and the port box that column
    // is blank and goes unused.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);

        Session s;
        auto *control = s.window.findChild<QWidget *>(name);
        // A null result ends the slot here, so the lines below can dereference the control.
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->parentWidget()->objectName(), parentName);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(control->isEnabled(), enabled);
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            QCOMPARE(button->text(), caption);
            // In a dialog, a default or auto-default button can take an Enter pressed in another
            // control, so both flags must be off.
            QVERIFY(!button->isDefault() && !button->autoDefault());
        } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
            QCOMPARE(group->title(), caption);
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            QCOMPARE(edit->maxLength(), 8);
            QCOMPARE(edit->text(), QString());
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            // NoInsert keeps Enter from adding typed text to the list, and without a completer a
            // typed name is not extended to a listed one.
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
        // Controls count from 1 and channelNames from 0, hence k - 1. A channel's box and button
        // share the channel name and differ by the words around it.
        for (int k = 1; k <= 16; ++k) {
            const QString edit = QString("Edit%1").arg(k);
            const QString button = QString("Button%1").arg(k);
            QTest::newRow(qPrintable(edit)) << edit << channelNames[k - 1] + " value";
            QTest::newRow(qPrintable(button)) << button << "Send " + channelNames[k - 1];
        }
        // A group box is announced by its visible title; the first and last groups stand for the
        // four.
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
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        // Group boxes are exempt: their title is enough, while the other controls in the table
        // must also carry a description.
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
        QCOMPARE(s.window.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Button));
        QVERIFY(s.window.windowFlags() & Qt::WindowMaximizeButtonHint);
        // Button1 to Button18 plus OpenRS and CloseRS make 20.
        QCOMPARE(s.window.findChildren<QPushButton *>().size(), 20);
        // The search is recursive and would also find the line edit inside the editable port box,
        // so the name pattern keeps the count to the channel boxes.
        QCOMPARE(s.window.findChildren<QLineEdit *>(QRegularExpression("^Edit")).size(), 16);
    }

    void resizingMovesNothing()
    {
        Session s;
        // Collects rectangles from all descendants, nested ones included, so a control that shifts
        // inside its group is noticed as well as a group that shifts in the window.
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
        // Maximizing may finish after the call returns, so this polls until the size has changed;
        // comparing sooner could test the old size.
        QTRY_VERIFY(s.window.size() != QSize(700, 600)); // the platform's own, in its time
        QCOMPARE(geometries(), before);
        // Smaller than the initial 353 by 390, so shrinking is covered as well as growing.
        s.window.resize(200, 150);
        QCOMPARE(geometries(), before);
    }

    void tabOrder()
    {
        Session s;
        // QApplication::focusWidget() is null unless a window of the application is active, so the
        // walk cannot start before activation.
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        // Climbs from the focused widget to the nearest ancestor with a known name, so focus on an
        // inner part of a control counts as the control itself.
        const auto focusedControl = [] {
            QWidget *w = QApplication::focusWidget();
            while (w && !w->objectName().contains(
                            QRegularExpression("^(OpenRS|port|CloseRS|Edit|Button)")))
                w = w->parentWidget();
            return w ? w->objectName() : QString("nothing");
        };
        // Returns steps + 1 names, the starting control included. The Tab goes to whatever holds
        // the focus at that moment, as a real key press would.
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
        // Within a group the four boxes come before the four buttons: g = 1 adds Edit5 to Edit8,
        // then Button5 to Button8.
        for (int g = 0; g < 4; ++g) {
            for (int c = 1; c <= 4; ++c)
                expected << QString("Edit%1").arg(4 * g + c);
            for (int c = 1; c <= 4; ++c)
                expected << QString("Button%1").arg(4 * g + c);
        }
        expected << "Button17"
                 << "Button18"
                 << "OpenRS";
        // The list has 2 + 4 * 8 + 3 = 37 names, so 36 steps. Its last entry repeats the first,
        // which proves that the walk wraps around.
        QCOMPARE(walk("OpenRS", int(expected.size()) - 1), expected);

        // Now OpenRS and the port box, which names the open port, are disabled.
        s.open();
        // Tab skips disabled controls, so CloseRS now leads straight to Edit1, and the wrap from
        // Button18 lands on CloseRS instead of OpenRS.
        QCOMPARE(walk("CloseRS", 1), (QStringList{"CloseRS", "Edit1"}));
        QCOMPARE(walk("Button18", 1), (QStringList{"Button18", "CloseRS"}));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
