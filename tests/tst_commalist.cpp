/*
 * Checks that a list of entries and its comma text turn into each other, and which entry is
 * preselected from that text. Qt Test calls the slot ending in _data first, then runs the slot of
 * the same name once per row. A roundTrip row ties writing, reading and the port choice to one
 * text, while a lenientReading row only goes from text to entries.
 */
#include "CommaList.h"
#include "PortChoice.h"

#include <QTest>

using Entries = std::vector<std::string>;
// The row table stores its cells by meta type, so addColumn and QFETCH need the vector registered.
Q_DECLARE_METATYPE(Entries)

class TestCommaList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("preselected");

        QTest::newRow("no ports is the empty text")
            << Entries{} << QByteArray("") << QByteArray("");
        QTest::newRow("COM1 and COM2")
            << Entries{"COM1", "COM2"} << QByteArray("COM1,COM2") << QByteArray("COM1");
        QTest::newRow("a single COM3")
            << Entries{"COM3"} << QByteArray("COM3") << QByteArray("COM3");
        // COM10 starts with the four characters of COM1, so a choice cut to a fixed length would
        // preselect the wrong port.
        QTest::newRow("COM10 then COM3 keeps order and preselects COM10 whole")
            << Entries{"COM10", "COM3"} << QByteArray("COM10,COM3") << QByteArray("COM10");
        QTest::newRow("COM3 then COM1 is not sorted")
            << Entries{"COM3", "COM1"} << QByteArray("COM3,COM1") << QByteArray("COM3");
        QTest::newRow("a name with a space is quoted")
            << Entries{"USB Serial", "COM1"} << QByteArray("\"USB Serial\",COM1")
            << QByteArray("USB Serial");
        // The quotes set this apart from the empty text, which reads back as no entries at all.
        QTest::newRow("a single empty entry is two quotes")
            << Entries{""} << QByteArray("\"\"") << QByteArray("");
        // Four entries give three commas, and the first entry is preselected even though it is
        // empty, not COM1.
        QTest::newRow("empty entries among others are nothing")
            << Entries{"", "COM1", "", ""} << QByteArray(",COM1,,") << QByteArray("");
        QTest::newRow("duplicates stay")
            << Entries{"COM1", "COM1"} << QByteArray("COM1,COM1") << QByteArray("COM1");
        QTest::newRow("quotes are doubled inside quotes")
            << Entries{"a\"b"} << QByteArray("\"a\"\"b\"") << QByteArray("a\"b");
        QTest::newRow("a comma is quoted")
            << Entries{"a,b", "c"} << QByteArray("\"a,b\",c") << QByteArray("a,b");
        QTest::newRow("control characters and a tab are quoted")
            << Entries{"a\tb", "\x01"} << QByteArray("\"a\tb\",\"\x01\"") << QByteArray("a\tb");
        // Where char is signed these bytes are negative, so a plain comparison with the space
        // character would take them for control characters.
        QTest::newRow("UTF-8 bytes above 0x7F need no quotes")
            << Entries{"Port\xc5\x82"} << QByteArray("Port\xc5\x82") << QByteArray("Port\xc5\x82");
        QTest::newRow("a name under four characters is preselected alone")
            << Entries{"S0", "ttyS1"} << QByteArray("S0,ttyS1") << QByteArray("S0");
        QTest::newRow("a Linux device name")
            << Entries{"ttyUSB0", "ttyS0"} << QByteArray("ttyUSB0,ttyS0") << QByteArray("ttyUSB0");
    }
    void roundTrip()
    {
        QFETCH(Entries, entries);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, preselected);
        QCOMPARE(QByteArray::fromStdString(toCommaText(entries)), text);
        QCOMPARE(fromCommaText(text.toStdString()), entries);
        // portChoice gets the text, not the list, so its entries must agree with what
        // fromCommaText read.
        const PortChoice choice = portChoice(text.toStdString());
        QCOMPARE(choice.entries, entries);
        QCOMPARE(QByteArray::fromStdString(choice.preselected), preselected);
    }

    void lenientReading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Entries>("entries");
        QTest::newRow("text after a closing quote stays in the entry")
            << QByteArray("\"a\"b,c") << Entries{"ab", "c"};
        // The comma is still inside the quotes, so this is one entry, not two.
        QTest::newRow("an unclosed quote runs to the end") << QByteArray("\"a,b") << Entries{"a,b"};
        QTest::newRow("a lone comma is two empty entries") << QByteArray(",") << Entries{"", ""};
    }
    void lenientReading()
    {
        QFETCH(QByteArray, text);
        QFETCH(Entries, entries);
        QCOMPARE(fromCommaText(text.toStdString()), entries);
    }
};

QTEST_GUILESS_MAIN(TestCommaList)
#include "tst_commalist.moc"
