// rs232-send --journal, run as a script runs it, against ptys as the device: what it journals
// plays back to the same bytes.
#include "JournalFiles.h"
#include "PtyDevice.h"
#include "SendRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The messages of `sizes` bytes as they arrive, and when, in ms from the first.
QList<double> arrivals(PtyDevice &device, const QList<int> &sizes, QByteArray &received)
{
    // Started only once the first message is in, so the program's start-up time is in none of the
    // figures.
    QElapsedTimer clock;
    QList<double> at;
    for (const int size : sizes) {
        // Each read waits up to 10 s for a whole message. A short read is not reported here; it
        // shows when the caller compares `received` with what it expected.
        received += device.read(size, 10'000ms);
        if (at.isEmpty())
            clock.start();
        // Taken when a message is complete, so the first entry is close to 0 and a long message
        // counts from its last byte.
        at << static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    return at;
}

// The t of each sent row of a journal, in ms from the first.
QList<double> sentTimes(const QString &journal)
{
    QList<double> times;
    // Rows that carry an error instead of "sent" are passed over, so a failed send at the top of a
    // journal does not become the origin of the times.
    for (const QString &row : journalRows(fileContents(journal), 0)) {
        if (row.endsWith(",sent"))
            times << row.section(',', 0, 0).toDouble() * 1000;
    }
    // Runs from the back because times.front() is what is subtracted: going forwards would set it
    // to 0 first and leave the others unshifted. {20000, 20120} becomes {20000, 120}, then {0,
    // 120}. With no row sent the loop does not run.
    for (qsizetype i = times.size() - 1; i >= 0; --i)
        times[i] -= times.front();
    return times;
}

// The gaps in ms for a failure message: {0, 120, 300} gives "120.0 180.0", and fewer than two
// times give an empty text.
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
    // A lost or an extra message fails here, before the loop indexes both lists by the same i.
    if (times.size() != schedule.size())
        return false;
    for (qsizetype i = 0; i < times.size(); ++i) {
        // The limits differ on the two sides: a row due at 120 passes from 119 to 130. The times
        // count from the first, so a delay of one row does not add to the next one's allowance.
        if (times[i] - schedule[i] < -1.0 || times[i] - schedule[i] > wakeUpSlack)
            return false;
    }
    return true;
}

// Whether the gaps between `times` are those between `others`, but for the test's own reading.
bool sameGaps(const QList<double> &times, const QList<double> &others)
{
    // Also keeps the indexes below within both lists.
    if (times.size() != others.size())
        return false;
    // Begins at 1, as a gap needs the time before it. Lists with no gap at all, of one entry or
    // none, count as the same.
    for (qsizetype i = 1; i < times.size(); ++i) {
        // Compares gaps and not times, since the two lists may come from clocks with different
        // origins. The slack holds both ways: a message read 5 ms late makes the gap before it
        // longer and the one after it shorter.
        if (std::abs((times[i] - times[i - 1]) - (others[i] - others[i - 1])) > wakeUpSlack)
            return false;
    }
    return true;
}

// How runClosed() breaks a stream. A write to a pipe without a reader fails with a broken pipe,
// while a closed descriptor is a bad one to write to, and its number is free for the next file the
// program opens.
enum class Closed
{
    Output, // standard output is a pipe whose reader has gone
    Error,  // standard error is
    ErrorFd // standard error is no file at all
};

// rs232-send with one of its streams closed before it starts, as `| true` leaves it once
// true has ended; the other streams are the test's.
Run runClosed(const QStringList &arguments, Closed closed)
{
    QProcess process;
    // Runs in the child after QProcess has set up its streams and before the program is loaded, so
    // the test's own streams stay as they are. At that point only async-signal-safe calls are
    // allowed, which close(), pipe() and dup2() are.
    process.setChildProcessModifier([closed] {
        const int target = closed == Closed::Output ? STDOUT_FILENO : STDERR_FILENO;
        // The read end, then the write end. Once the write end is copied onto the target, both are
        // closed in the child, so no process holds the read end and the program's first write
        // already finds the pipe broken.
        int ends[2];
        // ErrorFd is tested first, so no pipe is made for it. If a pipe cannot be made for the
        // other two, their stream is closed outright.
        if (closed == Closed::ErrorFd || ::pipe(ends) != 0) {
            ::close(target);
            return;
        }
        ::dup2(ends[1], target);
        ::close(ends[0]);
        ::close(ends[1]);
    });
    process.start(QStringLiteral(RS232_SEND), arguments);
    return finishedRun(process);
}

// A series of `steps` rows, U1 counting from 1.
QByteArray counting(int steps)
{
    // There is no t column, so the pace is the program's own or that of --every. counting(3) is
    // "U1", 1, 2 and 3, a line each.
    QByteArray csv = "U1\n";
    for (int step = 1; step <= steps; ++step)
        csv += QByteArray::number(step) + '\n';
    return csv;
}

// What the device must receive for counting(steps): for each step the byte 00, which stands for
// U1, and the number's digits. Steps 1 to 9 take two bytes and steps 10 to 20 three, so 20 steps
// make 51 bytes.
QByteArray countingBytes(int steps)
{
    QByteArray bytes;
    for (int step = 1; step <= steps; ++step)
        bytes += '\0' + QByteArray::number(step);
    return bytes;
}

// The end of the warning about a journal that fails while sending. It begins with a space because
// the tests put it straight after the sentence with the system's reason.
const QString leftOut = QStringLiteral(" The sending goes on; its rows are left out of the "
                                       "journal until it can be written again.");

} // namespace

// Qt Test calls the slots by name and runs a slot once for each row of its _data slot, if it has
// one. The class has no members: devices and files are made anew inside the slots, so their order
// does not matter. runSend() serves where a finished run is enough; a QProcess is used where the
// test must act or measure while the program runs.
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
        // The quoted cell has a comma of its own, and the degree sign is two bytes in the file but
        // one, B0, on the line. An empty cell sends nothing, so each of the two rows makes two
        // messages.
        writeFile(series, "t,U1,U2,T1\n0,1,2,\n0.2,,\"5,5\",25°\n");
        // Between them the runs cover a value with a leading space, a value with quotes, a series
        // sent by channel and joined, and a message without a channel. Each of these must survive
        // being written to the journal and read back.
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
            // Collected after each run, so `sent` holds the five runs in order. It is checked
            // against the literal below and then serves as the expectation for the replay.
            sent += device.readFor(300ms);
        }
        // Made from a count and a character, because a plain literal would end at its NUL.
        const QByteArray u1 = QByteArray(1, '\0');
        // The byte before a value is the channel's place in the header, from 0: U1 is 00, U2 01,
        // I3 06 and T1 08. With --all a row's values are joined behind one 00, so 1 and 2 go as
        // "12". The literals are split because a hex escape takes in the hex digits that follow
        // it.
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
        // The header appears once although five runs wrote to the file: the later ones append to
        // what they find.
        QCOMPARE(text.count("t,time,message,"), 1);
        // One row per message: 2 from the first run, 4 from the series by channel, 2 from the
        // series joined, 1 from --all with two values and 1 from --clear.
        QCOMPARE(rowsWithoutTimes(text).size(), 10);

        // At the journal's times: the runs follow one another, so t never goes back.
        PtyDevice replay;
        // A second device, so nothing left over from the five runs can be taken for the replay.
        const Run played = runSend({"--port", replay.slavePath(), "--play", journal});
        QVERIFY2(played.exitCode == 0, qPrintable(played.err));
        // expectExactly() gives an empty text when the bytes match, so a failure prints its
        // description.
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
        // A row as the program would have left it 20 s ago: t, time, message and U1's value, then
        // the 15 other channels empty. The 20 s must stay above the 10 s allowed for the replay's
        // start below, or a replay that waited them out would pass.
        QStringList failed{"0.000",
                           QDateTime::currentDateTimeUtc().addSecs(-20).toString(Qt::ISODateWithMs),
                           "U1", "0"};
        // An outcome other than "sent" marks the row as one to skip, and its text returns in the
        // replay's message.
        failed << QStringList(15, QString()) << "00 30"
               << "No port is open.";
        writeFile(journal, "t,time,message,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,"
                           "bytes,outcome\n" +
                               failed.join(',').toUtf8() + '\n');
        // Messages of different lengths, at gaps of their own.
        writeFile(series, "t,U1,U2\n0,1,\n0.12,12345678,\n0.3,,4\n0.45,5,\n");
        // The channel's byte and the value of each message: 1 + 1, 1 + 8 for 12345678, 1 + 1 and 1
        // + 1.
        const QList<int> sizes{2, 9, 2, 2};
        PtyDevice device;
        const QStringList port{"--port", device.slavePath()};
        QProcess send;
        // Started without waiting for its end, as the arrivals have to be timed while it plays.
        send.start(RS232_SEND, port + QStringList{"--journal", journal, "--play", series});
        QByteArray played;
        const QList<double> playArrivals = arrivals(device, sizes, played);
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 0);

        // A second journal, so that the replay's own times can be compared with those it read.
        QProcess replay;
        QElapsedTimer started;
        started.start();
        replay.start(RS232_SEND, port + QStringList{"--journal", replayJournal, "--play", journal});
        // One byte is enough to tell that the replay has begun. Its limit is shorter than the 20 s
        // gap, so a replay that waited would leave `replayed` empty.
        QByteArray replayed = device.read(1, 10'000ms);
        QVERIFY2(!replayed.isEmpty() && started.elapsed() < 10'000,
                 "the replay waited for the time of the row that was not sent");
        // The first message has one byte left, hence 1 in place of 2. Its arrival is still taken
        // at its last byte, as in `sizes`, so the two lists can be compared.
        const QList<double> replayArrivals = arrivals(device, {1, 9, 2, 2}, replayed);
        QVERIFY(replay.waitForFinished(10'000));
        QCOMPARE(replay.exitCode(), 0);
        QCOMPARE(replayed, played);
        // Rows count from the header as row 1, so the failed send is row 2. This is the whole of
        // standard error: none of the four sent rows draws a message.
        QCOMPARE(QString::fromUtf8(replay.readAllStandardError()),
                 QString("rs232-send: row 2 skipped: it was not sent: No port is open.\n"));

        // The program's stamps of when each write began keep to the series, and the replay's
        // to them; what the device saw has the same gaps. To the millisecond, on a clock
        // that no other program shares, in tst_play.
        const QList<double> stamped = sentTimes(journal);
        const QList<double> replayStamped = sentTimes(replayJournal);
        // The schedule is the series' own t column in ms: 0, 0.12, 0.3 and 0.45 s.
        QVERIFY2(keepsTo(stamped, {0, 120, 300, 450}), qPrintable(gapsText(stamped)));
        // Measured against the journal and not the series, since the journal is what the replay
        // was given: a row that went out 4 ms late is due 4 ms late again.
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
        // With semicolons between cells the value 12,5 needs no quotes. The comma is part of what
        // was sent, as 2c in the bytes cell shows.
        const QByteArray windowsRow =
            "0.000;2026-12-24T08:00:00.000+01:00;U2;;12,5;;;;;;;;;;;;;;;01 31 32 2c 35;sent\r\n";
        writeFile(journal, "\xEF\xBB\xBFt;time;message;U1;U2;U3;U4;I1;I2;I3;I4;T1;T2;T3;T4;H1;H2;"
                           "H3;H4;bytes;outcome\r\n" +
                               windowsRow);
        PtyDevice device;
        // Adds one row to the file, which must take over the separator and the line end it finds
        // there.
        Run run = runSend({"--port", device.slavePath(), "--journal", journal, "T1=25°"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The degree sign goes to the device as the single byte B0; the journal below holds it in
        // UTF-8, as C2 B0.
        QCOMPARE(device.expectExactly("\x08"
                                      "25\xB0"),
                 QString());
        const QByteArray text = fileContents(journal);
        QVERIFY2(text.endsWith(";T1;;;;;;;;;25\xC2\xB0;;;;;;;;08 32 35 b0;sent\r\n"),
                 text.constData());
        // The header, the row from Windows and the new one. As the two counts are equal, no line
        // ends in a bare LF.
        QCOMPARE(text.count('\n'), 3);
        QCOMPARE(text.count("\r\n"), 3);

        // --every sets the pace, so the replay does not depend on the t of the added row, which
        // this test leaves unchecked.
        run = runSend({"--port", device.slavePath(), "--play", journal, "--every", "100ms"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(device.expectExactly("\x01"
                                      "12,5"
                                      "\x08"
                                      "25\xB0"),
                 QString());
    }

    // The steps are 500 ms apart, which leaves time to read the file between two messages while
    // the program still runs.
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
        // The length is given because the expected bytes begin with a NUL.
        QCOMPARE(device.read(2, 5000ms), QByteArray("\x00"
                                                    "1",
                                                    2));
        // Still running, so a row found now was not written by the program's closing of the file
        // at its end.
        QCOMPARE(send.state(), QProcess::Running);
        // Tried again for a while, since the row may reach the file just after its message reaches
        // the device. The list must hold this one row: a row for a message not yet sent would fail
        // it.
        QTRY_COMPARE(rowsWithoutTimes(fileContents(journal)),
                     QStringList{"U1,1,,,,,,,,,,,,,,,,00 31,sent"});
        QCOMPARE(device.read(2, 5000ms), QByteArray("\x00"
                                                    "2",
                                                    2));
        QCOMPARE(send.state(), QProcess::Running);
        QTRY_COMPARE(rowsWithoutTimes(fileContents(journal)).size(), 2);
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 0);
        // The last row is counted after the end, when nothing can still be on its way.
        QCOMPARE(rowsWithoutTimes(fileContents(journal)).size(), 3);
    }

    // The first run puts a good row into the journal, the second fails against a device that has
    // stopped reading. The replay must send the first and name the second.
    void aFailedWriteIsJournaledAsTheErrorAndSkippedInPlay()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.csv");
        PtyDevice device;
        QVERIFY(runSend({"--port", device.slavePath(), "--journal", journal, "U1=1"}).exitCode ==
                0);
        device.stopReading();
        const Run failed = runSend({"--port", device.slavePath(), "--journal", journal, "U1=2"});
        // Resumed before the checks, so a failing one does not leave the device stopped.
        device.resumeReading();
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.startsWith("rs232-send: "), qPrintable(failed.err));
        // "rs232-send: " is 12 characters long. What follows, without its line end, is the reason
        // in the words the journal must hold too; it is taken from the run, so the test does not
        // fix its wording.
        const QString shown = failed.err.mid(12).trimmed();
        const QStringList rows = rowsWithoutTimes(fileContents(journal));
        QCOMPARE(rows.size(), 2);
        // Quotes the reason as CSV does, if it needs it: a comma or a quote puts the cell in
        // quotes, and quotes inside are doubled, so a "b" becomes "a ""b""".
        const QString cell = shown.contains(',') || shown.contains('"')
                                 ? '"' + QString(shown).replace("\"", "\"\"") + '"'
                                 : shown;
        QCOMPARE(rows[1], "U1,2,,,,,,,,,,,,,,,,00 32," + cell);

        PtyDevice replay;
        const Run played = runSend({"--port", replay.slavePath(), "--play", journal});
        QVERIFY2(played.exitCode == 0, qPrintable(played.err));
        // The header is row 1 and the sent row 2, so the failure is row 3. Skipping it is no
        // error: the exit code above is still 0.
        QCOMPARE(played.err,
                 QString("rs232-send: row 3 skipped: it was not sent: %1\n").arg(shown));
        QCOMPARE(replay.expectExactly(QByteArray("\x00"
                                                 "1",
                                                 2)),
                 QString());
    }

    // Both ways to get messages, from the arguments and from a series on standard input, must stop
    // at the same point.
    void aJournalThatCannotBeOpenedStopsBeforeThePortIsOpened_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("sending") << QStringList{"U1=1"};
        QTest::newRow("playing") << QStringList{"--play", "-"};
    }
    // The journal comes before the port, so a run that could not be recorded leaves the device
    // untouched. The line's settings and its silence are the evidence.
    void aJournalThatCannotBeOpenedStopsBeforeThePortIsOpened()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        // The directory is not there, so the file cannot be created in it.
        const QString journal = dir.filePath("missing/journal.csv");
        PtyDevice device;
        const termios before = device.lineSettings();
        QProcess send;
        send.start(RS232_SEND,
                   QStringList{"--port", device.slavePath(), "--journal", journal} + arguments);
        // Needed by the "playing" row, whose --play - reads this series; the "sending" row is
        // given it too. Closing the channel ends the input, without which a reader would go on
        // waiting.
        send.write("U1\n1\n");
        send.closeWriteChannel();
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(send.readAllStandardError()),
                 QString("rs232-send: Cannot open the journal %1: No such file or directory.\n")
                     .arg(journal));
        // Opening the port would have set it to 19200 baud.
        const termios after = device.lineSettings();
        // The terminal's settings outlast the program, so they still show after its end whether it
        // had set up the port.
        QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
        QCOMPARE(after.c_lflag, before.c_lflag);
        QCOMPARE(device.readFor(), QByteArray());
    }

    // | head -n 3: the reader takes the header and two rows and goes; every step is still sent.
    void aJournalOnAPipeThatClosesWarnsOnceAndThePlayGoesOn()
    {
        QTemporaryDir dir;
        const QString series = dir.filePath("series.csv");
        writeFile(series, counting(20));
        PtyDevice device;
        QProcess send;
        QProcess head;
        // Joins the two as a shell's pipe would, and has to be set before either is started.
        send.setStandardOutputProcess(&head);
        head.start("head", {"-n", "3"});
        send.start(RS232_SEND, {"--port", device.slavePath(), "--journal", "-", "--play", series});
        // All 20 steps must arrive although the journal's reader takes three lines and goes. They
        // are checked before the end of the program is waited for.
        QCOMPARE(device.expectExactly(countingBytes(20), 20'000ms), QString());
        const Run run = finishedRun(send);
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first.
        QVERIFY(head.state() == QProcess::NotRunning || head.waitForFinished(10'000));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Compared as the whole of standard error: a second warning for one of the later rows
        // would fail it.
        QCOMPARE(run.err, "rs232-send: warning: Cannot write the journal standard output: Broken "
                          "pipe." +
                              leftOut + '\n');
        // Three lines, and the empty text after the last line end.
        const QStringList lines = QString::fromUtf8(head.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[2].endsWith(",U1,2,,,,,,,,,,,,,,,,00 32,sent"), qPrintable(lines[2]));
    }

    // Each row says which stream is broken and what must still hold: the exit code, the bytes on
    // the line and what standard error shows.
    void aClosedStreamIsNoEnd_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1: the device
        QTest::addColumn<Closed>("closed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("err");
        // Even the header fails to be written here, so the journal is lost from the start. The
        // message, 00 31 35, still goes and the exit code is 0.
        QTest::newRow("--journal - | true: the header cannot go, the message does")
            << QStringList{"--port", "%1", "--journal", "-", "U1=15"} << Closed::Output << 0
            << QByteArray("\x00"
                          "15",
                          3)
            << "rs232-send: warning: Cannot write the journal standard output: Broken pipe." +
                   leftOut + '\n';
        // A reader that leaves early is no failure of the listing or the help: the exit code is 0
        // and nothing is said about it.
        QTest::newRow("--help | true")
            << QStringList{"--help"} << Closed::Output << 0 << QByteArray() << QString();
        QTest::newRow("--list | true")
            << QStringList{"--list"} << Closed::Output << 0 << QByteArray() << QString();
        // The reason has nowhere to go, so `err` is empty and the exit code alone tells of the
        // failure.
        QTest::newRow("an error onto a closed pipe: its exit status still tells")
            << QStringList{"--port", "/nonexistent/port", "U1=1"} << Closed::Error << 1
            << QByteArray() << QString();
        // A file takes the lowest free descriptor when it is opened, so with 2 closed the port
        // itself could become standard error. The exact bytes show that nothing else was written
        // to the line.
        QTest::newRow("sending with standard error closed")
            << QStringList{"--port", "%1", "U1=1"} << Closed::ErrorFd << 0
            << QByteArray("\x00"
                          "1",
                          2)
            << QString();
    }
    // Standard error is compared whole, and a row with an empty `sent` expects the device to
    // receive nothing.
    void aClosedStreamIsNoEnd()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Closed, closed);
        QFETCH(QByteArray, sent);
        PtyDevice device;
        // Rows without %1 are left as they are.
        arguments.replaceInStrings("%1", device.slavePath());
        const Run run = runClosed(arguments, closed);
        QTEST(run.exitCode, "exitCode");
        QTEST(run.err, "err");
        QCOMPARE(device.expectExactly(sent), QString());
    }

    // Several senders that start one new journal at the same moment: one header, every row.
    void writersAtOnceShareOneJournal()
    {
        constexpr int writers = 3;
        // Whether the writers collide is a matter of timing, so the race is run ten times. Each
        // time has a new directory, as the header is at stake only while the file does not exist.
        for (int attempt = 0; attempt < 10; ++attempt) {
            QTemporaryDir dir;
            const QString journal = dir.filePath("journal.csv");
            // Held by pointer because a QProcess can be neither copied nor moved, which a vector
            // of the objects themselves would need.
            std::vector<std::unique_ptr<PtyDevice>> devices;
            std::vector<std::unique_ptr<QProcess>> sends;
            for (int i = 0; i < writers; ++i) {
                devices.push_back(std::make_unique<PtyDevice>());
                sends.push_back(std::make_unique<QProcess>());
                sends.back()->setProgram(RS232_SEND);
                sends.back()->setArguments(
                    {"--port", devices.back()->slavePath(), "--journal", journal, "U1=1", "U2=2"});
            }
            // All are started before any is waited for; waiting inside this loop would run them
            // one after the other. Programs and arguments are set beforehand to keep the starts
            // close together.
            for (const auto &send : sends)
                send->start();
            for (const auto &send : sends) {
                const Run run = finishedRun(*send);
                QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            }
            const QByteArray text = fileContents(journal);
            QCOMPARE(text.count("t,time,message,"), 1);
            // Two messages from each of three writers make six rows.
            QCOMPARE(rowsWithoutTimes(text).size(), 2 * writers);
            // Counts whole line ends, so a row broken up by another writer's text does not pass
            // for a good one.
            QCOMPARE(text.count(",sent\n"), 2 * writers);
        }
    }

    // The journal's disk is full for a while (its size limit, which the test lifts): one
    // warning, every step sent, a note when it is written again, and the journal still plays.
    void aJournalThatCannotBeWrittenForAWhileLosesOnlyThoseRows()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.csv");
        const QString series = dir.filePath("series.csv");
        writeFile(series, counting(20));
        PtyDevice device;
        QProcess send;
        // The limit is set in the child before the program is loaded and stays in force there; the
        // test's own files are not limited.
        send.setChildProcessModifier([] {
            // By default this signal ends a process that writes beyond its limit. Ignored, which
            // carries over to the loaded program, it leaves the write to fail with "File too
            // large".
            std::signal(SIGXFSZ, SIG_IGN);
            // The header has 77 bytes and a row about 67: one row ends near 144, a second would
            // end near 211. The second figure, the hard limit, stays infinite so that the first
            // can be raised again later without privileges.
            rlimit limit{200, RLIM_INFINITY}; // the header and a row, not two
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        send.start(RS232_SEND, {"--port", device.slavePath(), "--journal", journal, "--play",
                                series, "--every", "200ms"});
        QVERIFY(send.waitForStarted());
        // Steps 2 and 3 find the journal full (step 4 goes out after row 3 failed): one
        // warning for them all.
        const QByteArray firstSteps = countingBytes(4);
        // Eight bytes. They are waited for while the limit holds, so that rows 2 and 3 are certain
        // to be lost.
        QCOMPARE(device.read(firstSteps.size(), 20'000ms), firstSteps);
        // canReadLine() and readLine() below act on the current read channel, which is standard
        // output unless set.
        send.setReadChannel(QProcess::StandardError);
        // Also stops waiting when the program has ended, so that a run without a warning fails at
        // the comparison and not by running out of time.
        QTRY_VERIFY_WITH_TIMEOUT(send.canReadLine() || send.state() != QProcess::Running, 10'000);
        const QString warning = QString::fromUtf8(send.readLine());
        rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
        // Changes the limit of the program while it runs. Steps are 200 ms apart, so most of the
        // series is still to come and has a file it can write to.
        QCOMPARE(::prlimit(static_cast<pid_t>(send.processId()), RLIMIT_FSIZE, &lifted, nullptr),
                 0);
        QCOMPARE(warning, "rs232-send: warning: Cannot write the journal " + journal +
                              ": File too large." + leftOut + '\n');
        // What remains after the first four steps, from the ninth byte on: no step is missing or
        // sent twice because of the journal.
        QCOMPARE(device.expectExactly(countingBytes(20).mid(firstSteps.size()), 20'000ms),
                 QString());
        const Run run = finishedRun(send);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList rows = rowsWithoutTimes(fileContents(journal));
        // How many rows are lost depends on when the limit was lifted, so it is counted from the
        // file and then expected in the program's note.
        const qsizetype lost = 20 - rows.size();
        // At least rows 2 and 3 are gone. Fewer than 19 means that two or more rows are there, so
        // one at least was written after the limit was lifted.
        QVERIFY2(lost >= 2 && lost < 19, qPrintable(rows.join('\n')));
        // The warning was read above, so the note is all that may be left: neither a second
        // warning nor a second note.
        QCOMPARE(run.err, QString("rs232-send: warning: The journal %1 is written again; %2 %3 "
                                  "left out of it.\n")
                              .arg(journal)
                              .arg(lost)
                              .arg(lost == 1 ? "row was" : "rows were"));
        // The replay's expectation is built from the rows that are there. Without the times a row
        // begins "U1,7,", so cell 1 is the value, and 7 gives 00 37.
        QByteArray kept;
        for (const QString &row : rows)
            kept += '\0' + row.section(',', 1, 1).toLatin1();
        PtyDevice replay;
        const Run played = runSend({"--port", replay.slavePath(), "--play", journal});
        QVERIFY2(played.exitCode == 0, qPrintable(played.err));
        // A write that meets the limit can leave part of a row in the file. An exact match shows
        // that no such piece is played or stops the play.
        QCOMPARE(replay.expectExactly(kept), QString());
    }

    // The journal has standard output to itself: a header, one row and no other line.
    void aDashJournalsOnStandardOutput()
    {
        PtyDevice device;
        const Run run = runSend({"--port", device.slavePath(), "--journal", "-", "--clear"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList lines = run.out.split('\n');
        // The header, the row and the empty text after the last line end.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("t,time,message,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,"
                                   "bytes,outcome"));
        // A new journal's first row is at 0.000. --clear belongs to no channel, so all 16 channel
        // cells are empty and the message is told by its name and its byte, 11.
        QVERIFY2(lines[1].startsWith("0.000,") &&
                     lines[1].endsWith(",Clear all,,,,,,,,,,,,,,,,,11,sent"),
                 qPrintable(lines[1]));
        QCOMPARE(device.expectExactly(QByteArray("\x11")), QString());
    }
};

// A main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestSendJournal)
#include "tst_sendjournal.moc"
