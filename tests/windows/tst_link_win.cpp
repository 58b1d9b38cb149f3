// The serial link on Windows, under Wine, against a pty that rs232-devicehost lends as a COM
// port; rs232-send.exe with it.
#include "LinkChecks.h"
#include "RemoteDevice.h"
#include "SendRun.h"
#include "TBlockSerial.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A COM port that nothing maps in the test's Wine prefix.
const QString missingPort = QStringLiteral("COM9");

} // namespace

// The tests send through TBlockSerial or a run of rs232-send.exe and then check what reached
// RemoteDevice at the other end of the line. An empty string from expectExactly means that the
// bytes matched. Tests of failures use a port that nothing maps, or a name that is no port, and
// check the wording as well as the result.
class TestLinkWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // When this check fails, Qt Test runs none of the test functions, so a missing port gives
        // one message and not a row of failures.
        QVERIFY2(!RemoteDevice::portName().isEmpty(), "needs a port from rs232-devicehost");
    }

    void writesEveryByteAtTheDeviceLine()
    {
        RemoteDevice device;
        TBlockSerial link;
        QVERIFY2(link.open(device.portName()) && link.configure(), qPrintable(link.lastError()));
        QCOMPARE(device.lineSettings(),
                 QString("19200 cs8 -parenb -cstopb -crtscts -ixon -ixoff raw"));
        // All 256 values go out because a wrong line setting damages only some of them: with
        // software flow control on, 0x11 and 0x13 would be taken as XON and XOFF.
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        QVERIFY2(link.writeBytes(all), qPrintable(link.lastError()));
        QCOMPARE(device.expectExactly(all), QString());
        QVERIFY2(link.writeBytes("\x11"), qPrintable(link.lastError()));
        QCOMPARE(device.expectExactly("\x11"), QString());
    }

    void failedOpensSayWhyInOneSentence()
    {
        TBlockSerial link;
        QVERIFY(!link.open(missingPort));
        QCOMPARE(link.lastError(), QString("Cannot open port COM9: there is no such port."));
        QVERIFY(!link.writeBytes("x"));
        // A name in the device namespace already says which device it is.
        QVERIFY(!link.open("\\\\.\\COM9"));
        QCOMPARE(link.lastError(), QString("Cannot open port \\\\.\\COM9: there is no such port."));
        // Wine lets a COM port be opened twice, so "in use" is not seen here.
    }

    void portNamesAsPeopleTypeThem_data()
    {
        QTest::addColumn<QString>("name");
        // Case, surrounding spaces, a trailing colon and the device prefix must make no
        // difference. COM42 covers the numbers above 9, which Windows opens only with the device
        // prefix, typed or added.
        for (const char *name : {"COM7", "com7", " COM7", "COM7:", "Com7: ", "\\\\.\\COM7", "COM42",
                                 "com42", " com42:", "\\\\.\\COM42"})
            QTest::newRow(name) << QString(name);
    }
    void portNamesAsPeopleTypeThem()
    {
        QFETCH(QString, name);
        RemoteDevice device;
        TBlockSerial link;
        QVERIFY2(link.open(name) && link.configure(), qPrintable(link.lastError()));
        QVERIFY2(link.writeBytes("\x11"), qPrintable(link.lastError()));
        QCOMPARE(device.expectExactly("\x11"), QString());
    }

    void onlySerialPortsOpen_data()
    {
        QTest::addColumn<QString>("name");
        // Windows can open NUL or a file much as it opens a port, so an open that succeeds does
        // not yet prove a serial port.
        QTest::newRow("NUL") << "NUL";
        QTest::newRow("a file") << "C:\\windows\\win.ini";
        QTest::newRow("a folder") << "C:\\windows";
    }
    void onlySerialPortsOpen()
    {
        QFETCH(QString, name);
        const QFileInfo file(name);
        const QDateTime modified = file.lastModified();
        TBlockSerial link;
        QVERIFY(!link.open(name));
        QCOMPARE(link.lastError(), "Cannot open port " + name + ": it is not a serial port.");
        QVERIFY(!link.writeBytes("x"));
        // A new QFileInfo asks the file system again; the one made before the open may answer from
        // its cache.
        QCOMPARE(QFileInfo(name).lastModified(), modified);
    }

    void stallTimesOutAndTheNextSendWorks()
    {
        RemoteDevice device;
        checkStallTimesOut(device, device.portName(), 1000ms);
    }

    // Wine's driver shows no queue for a pty: the link may purge nothing, since what the pty
    // holds was reported sent.
    void stallLosesNothingSentAndCutsNothing()
    {
        RemoteDevice device;
        checkStallLosesNothingSent(device, device.portName());
    }

    void sendToolSendsAndFailsByName()
    {
        RemoteDevice device;
        Run run = runSend({"--port", device.portName(), "U2=12.5"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // U2=12.5 becomes the byte 0x01 and the four characters of the value, five bytes in all.
        // The literal is split because a hex escape takes in the hex digits after it: unsplit,
        // 0112 would be read as one escape.
        QCOMPARE(device.expectExactly(QByteArray("\x01"
                                                 "12.5",
                                                 5)),
                 QString());
        run = runSend({"--port", missingPort, "--clear"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("COM9") && run.err.contains("no such port"), qPrintable(run.err));
        QCOMPARE(device.readFor(200ms), QByteArray());
    }

    // Windows' own conversion to the ANSI code page would write a look-alike: COM5, which
    // is another port.
    void aPortNameIsShownAsTyped()
    {
        const Run run = runSend({"--port", QString::fromUtf8("COM\uFF15"), "--clear"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QString("rs232-send: Cannot open port COM\\x{ff15}: there is no such port.\r\n"));
    }

    void aJournalThatIsADeviceIsRefused()
    {
        // The port is missing too, and that also ends in exit code 1, so the exact text is what
        // shows that the journal is refused before the port is tried.
        const Run run = runSend({"--port", missingPort, "--journal", "NUL", "--clear"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString("rs232-send: Cannot open the journal NUL: it is a device or a "
                                  "pipe, not a regular file. Name a file, or - for standard "
                                  "output.\r\n"));
    }

    void fileErrorsEndInOneFullStop_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("a missing file") << "C:\\rs232-tester-missing.csv";
        QTest::newRow("a folder") << "C:\\windows";
    }
    void fileErrorsEndInOneFullStop()
    {
        QFETCH(QString, file);
        const Run run = runSend({"--port", missingPort, "--play", file});
        // A port that does not open gives 1. The port here is missing, so a 2 also shows that the
        // series is read first.
        QCOMPARE(run.exitCode, 2);
        const QString said = run.err.trimmed();
        QVERIFY2(said.startsWith("rs232-send: cannot read " + file + ": ") && said.endsWith('.') &&
                     !said.endsWith(".."),
                 qPrintable(said));
    }

    void sendToolPlaysASeries()
    {
        QTemporaryDir folder;
        QFile series(folder.filePath("series.csv"));
        QVERIFY(series.open(QIODevice::WriteOnly));
        series.write("t,U2,I3\r\n0,12.5,\r\n0.1,,-1\r\n");
        // Another process reads the file, so the buffered rows must be written out before it
        // starts.
        series.close();
        RemoteDevice device;
        const Run run = runSend({"--port", device.portName(), "--play", series.fileName()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // An empty cell sends nothing: the row at 0 gives 0x01 and 12.5, the row at 0.1 gives 0x06
        // and -1, so 5 + 3 = 8 bytes.
        QCOMPARE(device.expectExactly(QByteArray("\x01"
                                                 "12.5\x06"
                                                 "-1",
                                                 8)),
                 QString());
    }
};

QTEST_GUILESS_MAIN(TestLinkWindows)
#include "tst_link_win.moc"
