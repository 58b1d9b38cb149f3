// rs232-send --journal, run as a script runs it, against ptys as the device: what it journals
// plays back to the same bytes.
#include "JournalFiles.h"
#include "PtyDevice.h"
#include "SendRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The messages of `sizes` bytes as they arrive, and when, in ms from the first.
QList<double> arrivals(PtyDevice &device, const QList<int> &sizes, QByteArray &received)
{
    QElapsedTimer clock;
    QList<double> at;
    for (const int size : sizes) {
        received += device.read(size, 10'000ms);
        if (at.isEmpty())
            clock.start();
        at << static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    return at;
}

// The t of each sent row of a journal, in ms from the first.
QList<double> sentTimes(const QString &journal)
{
    QList<double> times;
    for (const QString &row : journalRows(fileContents(journal), 0)) {
        if (row.endsWith(",sent"))
            times << row.section(',', 0, 0).toDouble() * 1000;
    }
    for (qsizetype i = times.size() - 1; i >= 0; --i)
        times[i] -= times.front();
    return times;
}

QString gapsText(const QList<double> &times)
{
    QStringList gaps;
    for (qsizetype i = 1; i < times.size(); ++i)
        gaps << QString::number(times[i] - times[i - 1], 'f', 1);
    return gaps.join(' ');
}

// A loaded machine wakes a program, or the test's reader, this much late at most; never early.
constexpr double wakeUpSlack = 10.0;

// Whether each of `times` keeps to `schedule`, both from their first: never more than the
// journal's rounding (1 ms) early, nor more than the machine adds late.
bool keepsTo(const QList<double> &times, const QList<double> &schedule)
{
    if (times.size() != schedule.size())
        return false;
    for (qsizetype i = 0; i < times.size(); ++i) {
        if (times[i] - schedule[i] < -1.0 || times[i] - schedule[i] > wakeUpSlack)
            return false;
    }
    return true;
}

// Whether the gaps between `times` are those between `others`, but for the test's own reading.
bool sameGaps(const QList<double> &times, const QList<double> &others)
{
    if (times.size() != others.size())
        return false;
    for (qsizetype i = 1; i < times.size(); ++i) {
        if (std::abs((times[i] - times[i - 1]) - (others[i] - others[i - 1])) > wakeUpSlack)
            return false;
    }
    return true;
}

} // namespace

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

    // A play, its journal and the journal's replay, on one device. The journal began with a
    // send that failed 20 s before the play; its replay starts with the first row it plays.
    void aReplayStartsAtOnceAndKeepsThePlaysGaps()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.csv");
        const QString replayJournal = dir.filePath("replay.csv");
        const QString series = dir.filePath("series.csv");
        QStringList failed{"0.000",
                           QDateTime::currentDateTimeUtc().addSecs(-20).toString(Qt::ISODateWithMs),
                           "U1", "0"};
        failed << QStringList(15, QString()) << "00 30"
               << "No port is open.";
        writeFile(journal, "t,time,message,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,"
                           "bytes,outcome\n" +
                               failed.join(',').toUtf8() + '\n');
        // Messages of different lengths, at gaps of their own.
        writeFile(series, "t,U1,U2\n0,1,\n0.12,12345678,\n0.3,,4\n0.45,5,\n");
        const QList<int> sizes{2, 9, 2, 2};
        PtyDevice device;
        const QStringList port{"--port", device.slavePath()};
        QProcess send;
        send.start(RS232_SEND, port + QStringList{"--journal", journal, "--play", series});
        QByteArray played;
        const QList<double> playArrivals = arrivals(device, sizes, played);
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 0);

        QProcess replay;
        QElapsedTimer started;
        started.start();
        replay.start(RS232_SEND, port + QStringList{"--journal", replayJournal, "--play", journal});
        QByteArray replayed = device.read(1, 10'000ms);
        QVERIFY2(!replayed.isEmpty() && started.elapsed() < 10'000,
                 "the replay waited for the time of the row that was not sent");
        const QList<double> replayArrivals = arrivals(device, {1, 9, 2, 2}, replayed);
        QVERIFY(replay.waitForFinished(10'000));
        QCOMPARE(replay.exitCode(), 0);
        QCOMPARE(replayed, played);
        QCOMPARE(QString::fromUtf8(replay.readAllStandardError()),
                 QString("rs232-send: row 2 skipped: it was not sent: No port is open.\n"));

        // The program's stamps of when each write began keep to the series, and the replay's
        // to them; what the device saw has the same gaps. To the millisecond, on a clock
        // that no other program shares, in tst_play.
        const QList<double> stamped = sentTimes(journal);
        const QList<double> replayStamped = sentTimes(replayJournal);
        QVERIFY2(keepsTo(stamped, {0, 120, 300, 450}), qPrintable(gapsText(stamped)));
        QVERIFY2(keepsTo(replayStamped, stamped),
                 qPrintable(gapsText(stamped) + " | " + gapsText(replayStamped)));
        QVERIFY2(sameGaps(playArrivals, stamped),
                 qPrintable(gapsText(stamped) + " | " + gapsText(playArrivals)));
        QVERIFY2(sameGaps(replayArrivals, stamped),
                 qPrintable(gapsText(stamped) + " | " + gapsText(replayArrivals)));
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
