// rs232-send as a script runs it, against a pty as the device.
#include "PtyDevice.h"

#include <QProcess>
#include <QTest>

using namespace std::chrono_literals;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runSend(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(RS232_SEND), arguments);
    if (!process.waitForFinished(10'000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsEveryFormByteExact_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one message per value, in order") << QStringList{"U2=12.5", "I3= -3.5"}
                                                         << QByteArray("\x01"
                                                                       "12.5"
                                                                       "\x06"
                                                                       " -3.5");
        QTest::newRow("an empty value sends the code alone")
            << QStringList{"T1="} << QByteArray("\x08");
        QTest::newRow("send all, channels not named are empty")
            << QStringList{"--all", "U2=5", "U1=12"}
            << QByteArray("\x00"
                          "125",
                          4);
        QTest::newRow("send all with no values") << QStringList{"--all"} << QByteArray(1, '\0');
        QTest::newRow("clear all") << QStringList{"--clear"} << QByteArray("\x11");
        QTest::newRow("a Latin-1 letter is one byte") << QStringList{"H4=25°"}
                                                      << QByteArray("\x0F"
                                                                    "25\xB0");
    }
    void sendsEveryFormByteExact()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        PtyDevice device;
        const Run run = runSend(QStringList{"--port", device.slavePath()} + arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(device.expectExactly(expected), QString());
    }

    void usageErrorsSendNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an unknown channel after a good one")
            << QStringList{"U2=1", "X9=1"} << "\"X9\" is no channel";
        QTest::newRow("names are exact") << QStringList{"u1=1"} << "is no channel";
        QTest::newRow("a value over 8 bytes")
            << QStringList{"U1=123456789"} << "longer than 8 bytes";
        QTest::newRow("a character outside the code page") << QStringList{"U1=1€"} << "code page";
        QTest::newRow("a line break in a value")
            << QStringList{"U1=1", "U2=12.5\r\n"} << "control character";
        QTest::newRow("a tab in send all") << QStringList{"--all", "T1=\t5"} << "control character";
        QTest::newRow("clear with values")
            << QStringList{"--clear", "U1=1"} << "takes no channel values";
        QTest::newRow("all with clear") << QStringList{"--all", "--clear"} << "exclude each other";
        QTest::newRow("a channel twice in send all")
            << QStringList{"--all", "U1=1", "U1=2"} << "twice";
        QTest::newRow("no value") << QStringList{"U1"} << "CHANNEL=VALUE";
        QTest::newRow("nothing to send") << QStringList{} << "Nothing to send";
        QTest::newRow("an unknown option") << QStringList{"--fast"} << "fast";
    }
    void usageErrorsSendNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        PtyDevice device;
        const Run run = runSend(QStringList{"--port", device.slavePath()} + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(device.readFor(200ms), QByteArray());
    }

    void failedOpenExitsOneAndNamesThePort()
    {
        const Run run = runSend({"--port", "/dev/rs232-tester-missing", "U1=1"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("/dev/rs232-tester-missing") && run.err.contains("no such port"),
                 qPrintable(run.err));
    }

    void failedWriteExitsOne()
    {
        PtyDevice device;
        device.stopReading();
        const Run run = runSend({"--port", device.slavePath(), "U1=1"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("took no data"), qPrintable(run.err));
        device.resumeReading();
        QCOMPARE(device.readFor(200ms), QByteArray());
    }

    void helpAndVersion()
    {
        const Run help = runSend({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--port") && help.out.contains("--clear"));
        const Run version = runSend({"--version"});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("rs232-send "));
    }
};

QTEST_GUILESS_MAIN(TestSend)
#include "tst_send.moc"
