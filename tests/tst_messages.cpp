/*
 * Table-driven checks of the bytes built for one channel, for all channels and for clear all, and
 * of the texts for refusals, channel ranges and line settings. Where a slot has a partner ending
 * in `_data`, Qt Test runs that first and then calls the slot once for each row, with the row's
 * columns fetched by name. Messages are compared as whole byte arrays and refusals as whole
 * MessageFault values, so a wrong channel number or count fails as well as a wrong code. No port
 * is opened.
 */
#include "Bytes.h"
#include "LineSettings.h"
#include "Messages.h"

#include <QTest>

namespace {

// One null string for each channel. The index is the channel number less one, so values[13]
// belongs to channel 14.
QStringList emptyValues()
{
    return QStringList(channelCount, QString());
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void channelMessage_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("expected");

        // The first byte is the channel number less one: channel 2 gives 0x01 and channel 16 gives
        // 0x0F. The value follows as typed, with no length and no terminator.
        QTest::newRow("U2 12.5 is the typical event")
            << 2 << "12.5" << bytes({0x01, '1', '2', '.', '5'});
        QTest::newRow("empty box sends the code alone") << 1 << "" << bytes({0x00});
        QTest::newRow("H4 empty is 0x0F") << 16 << "" << bytes({0x0F});
        QTest::newRow("leading space and sign are sent as typed")
            << 7 << " -3.5" << bytes({0x06, ' ', '-', '3', '.', '5'});
        // Eight bytes is the longest value accepted, and the code byte makes nine. The literal is
        // split because a hex escape takes every hex digit that follows it: "\x0B12345678" would
        // be one escape.
        QTest::newRow("eight bytes make nine") << 12 << "12345678"
                                               << QByteArray("\x0B"
                                                             "12345678");
        // The sign takes two bytes in UTF-8, but goes out as the single byte 0xB0.
        QTest::newRow("a Latin-1 letter is one byte")
            << 9 << "25°" << bytes({0x08, '2', '5', 0xB0});
        QTest::newRow("not a number is still sent") << 5 << "abc"
                                                    << QByteArray("\x04"
                                                                  "abc");
    }
    void channelMessage()
    {
        QFETCH(int, channel);
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        // The leading :: is needed, since the slot of the same name hides the free function inside
        // this class.
        const BuiltMessage message = ::channelMessage(channel, value);
        QVERIFY2(message.ok(), qPrintable(message.error()));
        QCOMPARE(message.bytes, expected);
    }

    // Two channels with one name or one code would each hide the other from the lookups that
    // the sender and the monitor use.
    void eachChannelIsFoundByItsNameAndCode()
    {
        for (const Channel &c : channels) {
            QCOMPARE(channelNamed(c.name)->number, c.number);
            QCOMPARE(channelWithCode(c.code)->number, c.number);
            // The code byte is built by count and not from a literal, because the code of U1 is
            // 0x00, which would end a C string.
            QCOMPARE(::channelMessage(c.number, "1").bytes, QByteArray(1, c.code) + "1");
        }
        QVERIFY(!channelWithCode(clearAllCode));
        // 0x10 lies between the last channel code, 0x0F, and the clear-all byte, 0x11, and belongs
        // to neither.
        QVERIFY(!channelWithCode(0x10));
    }

    void refusedValues_data()
    {
        using Code = MessageFault::Code;
        QTest::addColumn<QString>("value");
        QTest::addColumn<Code>("code");
        QTest::newRow("nine bytes") << "123456789" << Code::TooLong;
        QTest::newRow("a character that no 8-bit code page has") << "1中" << Code::OutsideCodePage;
        QTest::newRow("a line break") << "12.5\r\n" << Code::ControlCharacter;
        // The NUL is joined on as a QChar, as a plain literal would end there and leave just "1",
        // a valid value.
        QTest::newRow("a NUL") << QString("1") + QChar(0) + "2" << Code::ControlCharacter;
        QTest::newRow("DEL") << "1\x7f" << Code::ControlCharacter;
        // 0x9B would fit in one Latin-1 byte, so this row shows that it is refused as a control
        // character and not for the code page.
        QTest::newRow("a C1 control") << QString(QChar(0x9B)) + "2J" << Code::ControlCharacter;
    }
    void refusedValues()
    {
        QFETCH(QString, value);
        QFETCH(MessageFault::Code, code);
        // A refusal leaves the bytes empty, so no part of a message can be sent by mistake.
        const BuiltMessage single = ::channelMessage(3, value);
        QVERIFY(single.bytes.isEmpty());
        QCOMPARE(single.fault, (MessageFault{code, 3, 0}));

        // The same value must be refused with the same code on the way through send all. Only the
        // channel differs: index 13 is reported as channel 14.
        QStringList values = emptyValues();
        values[13] = value;
        const BuiltMessage all = allChannelsMessage(values);
        QVERIFY(all.bytes.isEmpty());
        QCOMPARE(all.fault, (MessageFault{code, 14, 0}));
    }

    void faultTexts_data()
    {
        using Code = MessageFault::Code;
        QTest::addColumn<MessageFault>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("control") << MessageFault{Code::ControlCharacter, 3, 0}
                                 << "The value of U3 has a control character, such as a line "
                                    "break or a tab; a value is printable text.";
        QTest::newRow("code page") << MessageFault{Code::OutsideCodePage, 16, 0}
                                   << "The value of H4 has a character that the serial line's "
                                      "code page cannot carry.";
        QTest::newRow("too long") << MessageFault{Code::TooLong, 5, 0}
                                  << "The value of I1 is longer than 8 bytes.";
        // A wrong count concerns no single channel, so the channel is 0 and the last field holds
        // the number of values given.
        QTest::newRow("count") << MessageFault{Code::ValueCount, 0, 15}
                               << "Send all needs 16 values, not 15.";
    }
    void faultTexts()
    {
        QFETCH(MessageFault, fault);
        QTEST(messageFaultText(fault), "text");
    }

    void allChannels_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QByteArray>("expected");

        // An empty value adds no bytes, so sixteen of them leave just the code, which is also the
        // whole message for an empty U1.
        QTest::newRow("all empty is 0x00 alone, like U1 empty") << emptyValues() << bytes({0x00});
        QStringList twoValues = emptyValues();
        twoValues[0] = "12";
        twoValues[1] = "5";
        // "12" and "5" become 00 31 32 35, just as "125" in U1 alone would: the bytes do not show
        // where a value ends.
        QTest::newRow("values are joined with nothing between")
            << twoValues << bytes({0x00, '1', '2', '5'});
        QStringList last = emptyValues();
        last[15] = "99";
        // The length 3 is given because the data starts with a NUL, at which a length taken from
        // the literal would stop.
        QTest::newRow("channel order is kept") << last
                                               << QByteArray("\x00"
                                                             "99",
                                                             3);
    }
    void allChannels()
    {
        QFETCH(QStringList, values);
        QFETCH(QByteArray, expected);
        const BuiltMessage message = allChannelsMessage(values);
        QVERIFY2(message.ok(), qPrintable(message.error()));
        QCOMPARE(message.bytes, expected);
    }

    void allChannelsFullIs129Bytes()
    {
        QStringList values;
        // Each value starts with its channel's name, so a swapped order would show. "U1=3456" has
        // seven characters and one 'x' fills it to eight; 16 values of 8 bytes and the code make
        // 129.
        for (const Channel &c : channels)
            values << QString("%1=3456")
                          .arg(QString::fromLatin1(c.name))
                          .left(maxValueBytes)
                          .leftJustified(8, 'x');
        const BuiltMessage message = allChannelsMessage(values);
        QVERIFY(message.ok());
        QCOMPARE(message.bytes.size(), 129);
        QCOMPARE(message.bytes.front(), '\0');
        QCOMPARE(message.bytes.mid(1, 8), QByteArray("U1=3456x"));
        QCOMPARE(message.bytes.right(8), QByteArray("H4=3456x"));
    }

    void allChannelsNeedsSixteenValues()
    {
        QCOMPARE(allChannelsMessage(QStringList(15, QString())).fault,
                 (MessageFault{MessageFault::Code::ValueCount, 0, 15}));
    }

    void clearAllIsOneByte() { QCOMPARE(clearAllMessage(), bytes({0x11})); }

    void channelRangesFollowTheTable()
    {
        QCOMPARE(channelRangesText(), std::string("U1-U4, I1-I4, T1-T4, H1-H4"));
        // The argument replaces only the last separator; the earlier ones stay commas.
        QCOMPARE(channelRangesText(" and "), std::string("U1-U4, I1-I4, T1-T4 and H1-H4"));
    }

    void lineTexts_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("spelled");
        QTest::addColumn<QString>("flowText");
        QTest::newRow("the device's")
            << 19200 << 8 << int(QSerialPort::NoParity) << int(QSerialPort::OneStop)
            << int(QSerialPort::NoFlowControl) << "19200 baud, 8N1"
            << "19200 baud, 8 data bits, no parity, one stop bit"
            << "no flow control";
        QTest::newRow("another") << 9600 << 7 << int(QSerialPort::EvenParity)
                                 << int(QSerialPort::TwoStop) << int(QSerialPort::HardwareControl)
                                 << "9600 baud, 7E2"
                                 << "9600 baud, 7 data bits, even parity, two stop bits"
                                 << "RTS/CTS flow control";
    }
    void lineTexts()
    {
        QFETCH(int, baud);
        QFETCH(int, dataBits);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        QFETCH(int, flow);
        const LineSettings settings{baud, QSerialPort::DataBits(dataBits),
                                    QSerialPort::Parity(parity), QSerialPort::StopBits(stopBits),
                                    QSerialPort::FlowControl(flow)};
        QTEST(lineText(settings), "line");
        QTEST(spelledLineText(settings), "spelled");
        QTEST(flowControlText(settings), "flowText");
        // Without an argument, lineText describes deviceLine.
        QCOMPARE(lineText(), lineText(deviceLine));
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
