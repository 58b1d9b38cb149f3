// A write that the system refuses while the line stays up: what the operator is told, and
// that it leaves nothing behind, on the line or in the link, ahead of the next message.
#include "PtyDevice.h"
#include "TBlockSerial.h"
#include "WriteFault.h"

#include <QTest>

#include <cerrno>

class TestFailedWrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theNextWriteDeliversExactlyItsOwnBytes_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an I/O error") << EIO << "Input/output error.";
        QTest::newRow("a refusal of the driver") << EPERM << "Operation not permitted.";
    }

    void theNextWriteDeliversExactlyItsOwnBytes()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        PtyDevice device;
        TBlockSerial link;
        QVERIFY2(link.open(device.slavePath()) && link.configure(), qPrintable(link.lastError()));
        // Reported sent, but not yet read by the device: a failure later must not take it back.
        const QByteArray earlier("\x01"
                                 "12.5");
        QVERIFY2(link.writeBytes(earlier), qPrintable(link.lastError()));

        failNextWrite(deviceNumber(qPrintable(device.slavePath())), error);
        QVERIFY(!link.writeBytes(QByteArray("\x02"
                                            "7")));
        QCOMPARE(link.error().code, LinkError::Code::WriteFailed);
        QCOMPARE(link.lastError(),
                 QString("Cannot write to port %1: %2").arg(device.slavePath(), reason));
        QVERIFY(link.isOpen());
        QVERIFY(!link.lineGone());

        QVERIFY2(link.writeBytes("\x11"), qPrintable(link.lastError()));
        QCOMPARE(device.expectExactly(earlier + "\x11"), QString());
    }
};

QTEST_GUILESS_MAIN(TestFailedWrite)
#include "tst_failedwrite.moc"
