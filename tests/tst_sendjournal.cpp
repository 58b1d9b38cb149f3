// rs232-send --journal, run as a script runs it, against ptys as the device: what it journals
// plays back to the same bytes.
#include "JournalFiles.h"
#include "PtyDevice.h"
#include "SendRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestSendJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Several runs, each sending or playing, into one journal; it plays back as one series.
    void aJournalOfSeveralRunsPlaysBackToTheSameBytes()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.csv");
        const QString series = dir.filePath("series.csv");
        writeFile(series, "t,U1,U2,T1\n0,1,2,\n0.2,,\"5,5\",25°\n");
        const QList<QStringList> runs{
            {"U2=12.5", "I3= -3.5"},        {"--play", series}, {"--all", "--play", series},
            {"--all", "U1=12", "U2=\"q\""}, {"--clear"},
        };
        PtyDevice device;
        QByteArray sent;
        for (const QStringList &arguments : runs) {
            const Run run = runSend(
                QStringList{"--port", device.slavePath(), "--journal", journal} + arguments);
            QVERIFY2(run.exitCode == 0, qPrintable(arguments.join(' ') + ": " + run.err));
            sent += device.readFor(300ms);
        }
        const QByteArray u1 = QByteArray(1, '\0');
        QCOMPARE(sent, "\x01"
                       "12.5"
                       "\x06"
                       " -3.5" +
                           u1 +
                           "1"
                           "\x01"
                           "2"
                           "\x01"
                           "5,5"
                           "\x08"
                           "25\xB0" +
                           u1 + "12" + u1 + "5,525\xB0" + u1 +
                           "12\"q\""
                           "\x11");
        const QByteArray text = fileContents(journal);
        QCOMPARE(text.count("t,time,message,"), 1);
        QCOMPARE(rowsWithoutTimes(text).size(), 10);

        // At the journal's times: the runs follow one another, so t never goes back.
        PtyDevice replay;
        const Run played = runSend({"--port", replay.slavePath(), "--play", journal});
        QVERIFY2(played.exitCode == 0, qPrintable(played.err));
        QCOMPARE(replay.expectExactly(sent), QString());
    }

    // A journal written on Windows (a byte order mark, semicolons, CRLF) plays here, and goes
    // on in its own layout.
    void aJournalFromWindowsPlaysAndGoesOnAsItWas()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.csv");
        const QByteArray windowsRow =
            "0.000;2026-12-24T08:00:00.000+01:00;U2;;12,5;;;;;;;;;;;;;;;01 31 32 2c 35;sent\r\n";
        writeFile(journal, "\xEF\xBB\xBFt;time;message;U1;U2;U3;U4;I1;I2;I3;I4;T1;T2;T3;T4;H1;H2;"
                           "H3;H4;bytes;outcome\r\n" +
                               windowsRow);
        PtyDevice device;
        Run run = runSend({"--port", device.slavePath(), "--journal", journal, "T1=25°"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(device.expectExactly("\x08"
                                      "25\xB0"),
                 QString());
        const QByteArray text = fileContents(journal);
        QVERIFY2(text.endsWith(";T1;;;;;;;;;25\xC2\xB0;;;;;;;;08 32 35 b0;sent\r\n"),
                 text.constData());
        QCOMPARE(text.count('\n'), 3);
        QCOMPARE(text.count("\r\n"), 3);

        run = runSend({"--port", device.slavePath(), "--play", journal, "--every", "100ms"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(device.expectExactly("\x01"
                                      "12,5"
                                      "\x08"
                                      "25\xB0"),
                 QString());
    }

    void eachRowIsOnDiskAsItsMessageGoes()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.csv");
        const QString series = dir.filePath("series.csv");
        writeFile(series, "U1\n1\n2\n3\n");
        PtyDevice device;
        QProcess send;
        send.start(RS232_SEND, {"--port", device.slavePath(), "--journal", journal, "--play",
                                series, "--every", "500ms"});
        QVERIFY(send.waitForStarted());
        QCOMPARE(device.read(2, 5000ms), QByteArray("\x00"
                                                    "1",
                                                    2));
        QCOMPARE(send.state(), QProcess::Running);
        QTRY_COMPARE(rowsWithoutTimes(fileContents(journal)),
                     QStringList{"U1,1,,,,,,,,,,,,,,,,00 31,sent"});
        QCOMPARE(device.read(2, 5000ms), QByteArray("\x00"
                                                    "2",
                                                    2));
        QCOMPARE(send.state(), QProcess::Running);
        QTRY_COMPARE(rowsWithoutTimes(fileContents(journal)).size(), 2);
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 0);
        QCOMPARE(rowsWithoutTimes(fileContents(journal)).size(), 3);
    }

    void aFailedWriteIsJournaledAsTheErrorAndSkippedInPlay()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.csv");
        PtyDevice device;
        QVERIFY(runSend({"--port", device.slavePath(), "--journal", journal, "U1=1"}).exitCode ==
                0);
        device.stopReading();
        const Run failed = runSend({"--port", device.slavePath(), "--journal", journal, "U1=2"});
        device.resumeReading();
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.startsWith("rs232-send: "), qPrintable(failed.err));
        const QString shown = failed.err.mid(12).trimmed();
        const QStringList rows = rowsWithoutTimes(fileContents(journal));
        QCOMPARE(rows.size(), 2);
        const QString cell = shown.contains(',') || shown.contains('"')
                                 ? '"' + QString(shown).replace("\"", "\"\"") + '"'
                                 : shown;
        QCOMPARE(rows[1], "U1,2,,,,,,,,,,,,,,,,00 32," + cell);

        PtyDevice replay;
        const Run played = runSend({"--port", replay.slavePath(), "--play", journal});
        QVERIFY2(played.exitCode == 0, qPrintable(played.err));
        QCOMPARE(played.err,
                 QString("rs232-send: row 3 skipped: it was not sent: %1\n").arg(shown));
        QCOMPARE(replay.expectExactly(QByteArray("\x00"
                                                 "1",
                                                 2)),
                 QString());
    }

    void aJournalThatCannotBeOpenedStopsBeforeThePortIsOpened_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("sending") << QStringList{"U1=1"};
        QTest::newRow("playing") << QStringList{"--play", "-"};
    }
    void aJournalThatCannotBeOpenedStopsBeforeThePortIsOpened()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        const QString journal = dir.filePath("missing/journal.csv");
        PtyDevice device;
        const termios before = device.lineSettings();
        QProcess send;
        send.start(RS232_SEND,
                   QStringList{"--port", device.slavePath(), "--journal", journal} + arguments);
        send.write("U1\n1\n");
        send.closeWriteChannel();
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(send.readAllStandardError()),
                 QString("rs232-send: Cannot open the journal %1: No such file or directory.\n")
                     .arg(journal));
        // Opening the port would have set it to 19200 baud.
        const termios after = device.lineSettings();
        QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
        QCOMPARE(after.c_lflag, before.c_lflag);
        QCOMPARE(device.readFor(), QByteArray());
    }

    void aDashJournalsOnStandardOutput()
    {
        PtyDevice device;
        const Run run = runSend({"--port", device.slavePath(), "--journal", "-", "--clear"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList lines = run.out.split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("t,time,message,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,"
                                   "bytes,outcome"));
        QVERIFY2(lines[1].startsWith("0.000,") &&
                     lines[1].endsWith(",Clear all,,,,,,,,,,,,,,,,,11,sent"),
                 qPrintable(lines[1]));
        QCOMPARE(device.expectExactly(QByteArray("\x11")), QString());
    }
};

QTEST_GUILESS_MAIN(TestSendJournal)
#include "tst_sendjournal.moc"
