// rs232-send as a script runs it, against a pty as the device.
#include "ArrivalRecorder.h"
#include "LineSettings.h"
#include "PtyDevice.h"
#include "SendRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Runs `program` in a session of its own whose controlling terminal is `terminal`, as a
// program started in that terminal would run; its standard streams are pipes as usual, or with
// `inputOutputThere`, its standard input and output are the terminal, as in a shell.
Run runInTerminal(const PtyDevice &terminal, const QString &program, const QStringList &arguments,
                  bool inputOutputThere = false)
{
    // Encoded before the start and captured by value, so the child only has to use the bytes
    // between fork and exec.
    const QByteArray path = QFile::encodeName(terminal.slavePath());
    QProcess process;
    process.setChildProcessModifier([path, inputOutputThere] {
        ::setsid();
        // After setsid the child leads a new session that has no controlling terminal, which is
        // what TIOCSCTTY needs to make this one its own.
        const int fd = ::open(path.constData(), O_RDWR);
        // 120 and 121 mark a child that failed before the program ran, apart from the exit codes
        // 0, 1, 2 and 143 that these tests expect of the program.
        if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0)
            ::_exit(120);
        // Standard error stays a pipe in either case, so the test can still read what the program
        // complained of.
        if (inputOutputThere && (::dup2(fd, STDIN_FILENO) < 0 || ::dup2(fd, STDOUT_FILENO) < 0))
            ::_exit(121);
        ::close(fd);
    });
    process.start(program, arguments);
    return finishedRun(process);
}

// A series file in a folder of its own, gone with the object.
class SeriesFile
{
public:
    // The file is closed when the constructor returns, so the whole series is on disk before a
    // program is told its path.
    explicit SeriesFile(const QByteArray &csv)
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(csv);
    }
    QString path() const { return m_dir.filePath("series.csv"); }

private:
    // Removed with the object, so a SeriesFile must live until the program that plays it has read
    // it.
    QTemporaryDir m_dir;
};

// Starts a play of `series` on `device`, for a test that acts while it runs.
void startPlay(QProcess &send, const PtyDevice &device, const SeriesFile &series,
               const QStringList &options = {})
{
    // Returns without waiting. The process stays the caller's, to signal, to wait for and to read
    // errors from.
    send.start(RS232_SEND,
               QStringList{"--port", device.slavePath(), "--play", series.path()} + options);
}

// `steps` messages of two bytes each, and when each arrived, in ms from the first read.
QByteArray readSteps(PtyDevice &device, int steps, QList<qint64> &arrivals)
{
    // Started before the first read, so the first arrival includes the time the program took to
    // start. Compare arrivals with one another, not with zero.
    QElapsedTimer clock;
    clock.start();
    QByteArray received;
    for (int step = 0; step < steps; ++step) {
        // The 5 s are for each step, so a long series does not run out of time as a whole.
        received += device.read(2, 5000ms);
        arrivals << clock.elapsed();
    }
    return received;
}

// 16 channels of 8 bytes each: a send-all of 129 bytes, 67 ms on the wire.
QByteArray fullRows(int rows)
{
    QByteArray csv = "U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4\n";
    for (int r = 0; r < rows; ++r) {
        QByteArrayList cells;
        // Each cell has its own number, so a message shows which row it came from: row 2 begins
        // with 10000032. Even 200 rows end at 10003199, so each value stays at 8 digits and each
        // message at 1 + 16 × 8 = 129 bytes.
        for (int c = 0; c < 16; ++c)
            cells << QByteArray::number(10'000'000 + r * 16 + c);
        csv += cells.join(',') + '\n';
    }
    return csv;
}

// The t of each row of a journal, as it wrote it.
QStringList journalTimes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList times;
    // The first line is the header. The line end after the last row leaves an empty piece, which
    // is no row.
    for (const QByteArray &line : file.readAll().split('\n').mid(1)) {
        if (!line.isEmpty())
            times << QString::fromUtf8(line.split(',').front());
    }
    return times;
}

// The messages of a series that sets U1 to `first` … `last`, one digit a step.
QByteArray u1Steps(int first, int last)
{
    QByteArray messages;
    // The zero byte is U1's code. Values must stay in 0 to 9 for the two-byte messages the readers
    // count on: 2 to 5 gives eight bytes, 00 32 00 33 00 34 00 35.
    for (int value = first; value <= last; ++value)
        messages += QByteArray(1, '\0') + QByteArray::number(value);
    return messages;
}

} // namespace

// Most tests here start the real program and judge it from outside: by its exit code, its standard
// error and the bytes that reach the pty.
class TestSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsEveryFormByteExact_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected");
        // A message is the channel's code and then its text: U2 is 01 and I3 is 06. The space
        // before -3.5 belongs to the value and is sent.
        QTest::newRow("one message per value, in order") << QStringList{"U2=12.5", "I3= -3.5"}
                                                         << QByteArray("\x01"
                                                                       "12.5"
                                                                       "\x06"
                                                                       " -3.5");
        QTest::newRow("an empty value sends the code alone")
            << QStringList{"T1="} << QByteArray("\x08");
        // One zero byte, then the texts in channel order whatever the order of the arguments: U1's
        // 12 comes before U2's 5, and the empty channels add nothing.
        QTest::newRow("send all, channels not named are empty")
            << QStringList{"--all", "U2=5", "U1=12"}
            << QByteArray("\x00"
                          "125",
                          4);
        // Built by count, since a byte array made from a plain literal would end at the zero and
        // be empty.
        QTest::newRow("send all with no values") << QStringList{"--all"} << QByteArray(1, '\0');
        QTest::newRow("clear all") << QStringList{"--clear"} << QByteArray("\x11");
        // The degree sign is two bytes in the UTF-8 of the command line but must go out as the
        // single byte B0, after H4's code 0F.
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
        // An empty verdict means these bytes and no others; a missing or an extra byte would be
        // named in it.
        QCOMPARE(device.expectExactly(expected), QString());
    }

    // The device takes an idle line as the end of a message: the silence between two, from
    // the last byte of one to the first of the next, is the pause at least.
    void messagesOfOneRunHaveThePauseBetweenThem()
    {
        PtyDevice device;
        // The length is given because the first byte is zero. The messages are 00 31 and 01 32 32,
        // five bytes in all.
        const QByteArray expected("\x00"
                                  "1"
                                  "\x01"
                                  "22",
                                  5);
        std::vector<ArrivalRecorder::Clock::time_point> times;
        {
            // Records from before the program starts, and in a block of its own, so that it has
            // ended when the times copied from it are judged.
            ArrivalRecorder line(device);
            const Run run = runSend({"--port", device.slavePath(), "U1=1", "U2=22"});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            // The program may have exited before the recorder has seen its last byte, so the count
            // is waited for, not read once.
            QTRY_COMPARE_WITH_TIMEOUT(line.bytes().size(), expected.size(), 5000);
            QCOMPARE(line.bytes(), expected);
            times = line.times();
        }
        // Index 1 is the last byte of the first message, 31, and index 2 the first byte of the
        // second, 01. The time between them is the silence the device sees.
        const auto silence = times[2] - times[1];
        QVERIFY2(
            silence >= messageGap,
            qPrintable(
                QString("%1 µs of silence between the messages")
                    .arg(std::chrono::duration_cast<std::chrono::microseconds>(silence).count())));
    }

    void usageErrorsSendNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // The good value comes first on purpose: a program that checked each argument only as it
        // sent it would already have written U2.
        QTest::newRow("an unknown channel after a good one")
            << QStringList{"U2=1", "X9=1"} << "\"X9\" is no channel";
        QTest::newRow("names are exact") << QStringList{"u1=1"} << "is no channel";
        // Nine digits, one more than a value may have.
        QTest::newRow("a value over 8 bytes")
            << QStringList{"U1=123456789"} << "longer than 8 bytes";
        // The euro sign has no byte in Latin-1, unlike the degree sign that may be sent.
        QTest::newRow("a character outside the code page") << QStringList{"U1=1€"} << "code page";
        QTest::newRow("a line break in a value")
            << QStringList{"U1=1", "U2=12.5\r\n"} << "control character";
        QTest::newRow("a tab in send all") << QStringList{"--all", "T1=\t5"} << "control character";
        QTest::newRow("clear with values")
            << QStringList{"--clear", "U1=1"} << "takes no channel values";
        QTest::newRow("all with clear") << QStringList{"--all", "--clear"} << "exclude each other";
        // A send-all has one place for each channel, so a second value for U1 is refused instead
        // of replacing the first.
        QTest::newRow("a channel twice in send all")
            << QStringList{"--all", "U1=1", "U1=2"} << "twice";
        QTest::newRow("no value") << QStringList{"U1"} << "CHANNEL=VALUE";
        QTest::newRow("nothing to send") << QStringList{} << "Nothing to send";
        QTest::newRow("an unknown option") << QStringList{"--fast"} << "fast";
        QTest::newRow("reconnect without a duration")
            << QStringList{"--reconnect", "soon", "U1=1"} << "--reconnect takes a duration";
        // The duration is a good one here; it is the pairing with --list, which writes to no port,
        // that is refused.
        QTest::newRow("reconnect with list")
            << QStringList{"--reconnect", "5s", "--list"} << "--list sends nothing";
    }
    void usageErrorsSendNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        PtyDevice device;
        const Run run = runSend(QStringList{"--port", device.slavePath()} + arguments);
        // 2 is the exit code for a request the program will not start on, 1 for one that failed
        // while it was carried out.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // The silence is the point of the test: the error must come before the first byte, not
        // after some of them.
        QCOMPARE(device.readFor(200ms), QByteArray());
    }

    void failedOpenExitsOneAndNamesThePort()
    {
        // The name is well formed and only the open fails, so the exit code is 1, not the 2 of a
        // usage error.
        const Run run = runSend({"--port", "/dev/rs232-tester-missing", "U1=1"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("/dev/rs232-tester-missing") && run.err.contains("no such port"),
                 qPrintable(run.err));
        // A name with a line break in it is one line of error still, the break escaped.
        const Run broken = runSend({"--port", "/dev/rs232-tester\nmissing", "U1=1"});
        QCOMPARE(broken.exitCode, 1);
        QCOMPARE(broken.err, QString("rs232-send: Cannot open port /dev/rs232-tester\\x0amissing: "
                                     "there is no such port.\n"));
    }

    // Anything that writes names its port: the first the system lists may be another device.
    void writingWithoutAPortIsAUsageError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a send") << QStringList{"U1=1"};
        QTest::newRow("a clear with a journal") << QStringList{"--clear", "--journal", "-"};
        // The dash takes the series from standard input, so this row needs the text the test
        // writes there.
        QTest::newRow("a play") << QStringList{"--play", "-"};
    }
    void writingWithoutAPortIsAUsageError()
    {
        QFETCH(QStringList, arguments);
        // Asked first because the expected error lists this machine's ports, which differ from one
        // machine to the next.
        const Run listed = runSend({"--list"});
        QCOMPARE(listed.exitCode, 0);
        QProcess send;
        send.start(RS232_SEND, arguments);
        // Written for all three rows, though only the play is told to read it. Closing the channel
        // gives the end of input, without which a reader would wait for more.
        send.write("U1\n1\n");
        send.closeWriteChannel();
        const Run run = finishedRun(send);
        QCOMPARE(run.exitCode, 2);
        QString expected = "rs232-send: name the port to write to with --port NAME, such as --port "
                           "ttyUSB0; nothing was sent.";
        // The ports stand one to a line, each indented by two spaces. A machine without ports gets
        // a sentence in place of the list.
        const QStringList ports = listed.out.split('\n', Qt::SkipEmptyParts);
        expected += ports.isEmpty() ? QString(" This machine lists no serial port.")
                                    : " The ports this machine lists:\n  " + ports.join("\n  ");
        QCOMPARE(run.err, expected + '\n');
        QCOMPARE(run.out, QString());
    }

    // An empty name is told apart from a missing --port, with an error of its own.
    void anEmptyPortIsAUsageError()
    {
        const Run run = runSend({"--port", "", "U1=1"});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err,
                 QString("rs232-send: --port takes the name of a port, such as ttyUSB0; it "
                         "is empty.\n"));
    }

    void ownTerminalIsNoPortAndGetsNothing_data()
    {
        QTest::addColumn<QString>("name"); // %1: the terminal's own path
        QTest::newRow("tty, a slip for ttyS0") << "tty";
        QTest::newRow("/dev/tty") << "/dev/tty";
        QTest::newRow("/dev/stdout") << "/dev/stdout";
        QTest::newRow("/proc/self/fd/0") << "/proc/self/fd/0";
        QTest::newRow("/dev/fd/1") << "/dev/fd/1";
        // The path is known only once the test has made its pty, so the row holds a mark that the
        // test replaces.
        QTest::newRow("its own /dev/pts name") << "%1";
    }
    void ownTerminalIsNoPortAndGetsNothing()
    {
        QFETCH(QString, name);
        PtyDevice terminal;
        name.replace("%1", terminal.slavePath());
        // Standard input and output are put on the terminal too, as /dev/stdout, /proc/self/fd/0
        // and /dev/fd/1 lead to it only then.
        const Run run = runInTerminal(terminal, RS232_SEND, {"--port", name, "U2=12.5"}, true);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Cannot open port " + name) &&
                     run.err.contains("it is not a serial port, but the terminal this program "
                                      "runs in."),
                 qPrintable(run.err));
        // Nothing may be typed into the user's own terminal, not even a part of the message, so
        // the refusal must come before a write.
        QCOMPARE(terminal.readFor(200ms), QByteArray());

        // In the same session, /dev/tty is that pty: what a shell writes there arrives.
        const Run shell = runInTerminal(terminal, "/bin/sh", {"-c", "printf 12.5 >/dev/tty"});
        // The check on the silence above: the same setup does carry 12.5 to the pty when a shell
        // writes it, so silence means the program wrote nothing.
        QCOMPARE(shell.exitCode, 0);
        QCOMPARE(terminal.expectExactly("12.5"), QString());
    }

    void failedWriteExitsOne()
    {
        PtyDevice device;
        // Stopped before the program starts, so its very first write finds a device that takes no
        // data.
        device.stopReading();
        const Run run = runSend({"--port", device.slavePath(), "U1=1"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("took no data"), qPrintable(run.err));
        device.resumeReading();
        // Reading goes on again to show that the failed message was not left waiting to arrive
        // later.
        QCOMPARE(device.readFor(200ms), QByteArray());
    }

    void playsASeriesInOrder_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("expected");
        // At 0 s only U2 has a value; at 0.05 s U2 goes before I3; at 0.1 s only I3 is sent, its
        // comma kept because the cell is quoted.
        QTest::newRow("a message per cell, in column order; empty cells left out")
            << QByteArray("t,U2,I3\n0,12.5,\n0.05,13,-1\n0.1,,\"2,5\"\n") << QStringList{}
            << QByteArray("\x01"
                          "12.5"
                          "\x01"
                          "13"
                          "\x06"
                          "-1"
                          "\x06"
                          "2,5");
        // H4 is the first column, yet U1 leads in the message. Row 2 gives 00, then 2, then 1 and
        // a quote, since a doubled quote in a quoted cell is one. Row 3 has no H4 and gives 00 33:
        // six bytes in all.
        QTest::newRow("send all per step, CRLF and quotes")
            << QByteArray("H4,U1\r\n\"1\"\"\",2\r\n,3\r\n")
            << QStringList{"--all", "--every", "10ms"}
            << QByteArray("\x00"
                          "21\"\x00"
                          "3",
                          6);
        // Two rows make a round of two steps. A count of 5 ends the play inside the third round,
        // with 1 2 1 2 1 sent: ten bytes.
        QTest::newRow("a loop, cut by a count")
            << QByteArray("U1\n1\n2\n") << QStringList{"--loop", "--count", "5", "--every", "10ms"}
            << QByteArray("\x00"
                          "1\x00"
                          "2\x00"
                          "1\x00"
                          "2\x00"
                          "1",
                          10);
    }
    void playsASeriesInOrder()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, expected);
        const SeriesFile series(csv);
        PtyDevice device;
        const Run run =
            runSend(QStringList{"--port", device.slavePath(), "--play", series.path()} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(device.expectExactly(expected), QString());
    }

    // Measures from the first arrival, not from the start of the program. The 5 ms of leeway are
    // for the reading side: if the first byte is seen late, the steps after it seem early.
    void playKeepsToTheClock()
    {
        const SeriesFile series("U1\n1\n2\n3\n4\n5\n6\n");
        PtyDevice device;
        QProcess send;
        startPlay(send, device, series, {"--every", "100ms"});
        QList<qint64> arrivals;
        const QByteArray received = readSteps(device, 6, arrivals);
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 0);
        QCOMPARE(received, u1Steps(1, 6));
        // Step k is due k × 100 ms after the first; a loaded machine may be late, never early.
        for (int step = 1; step < 6; ++step)
            QVERIFY2(arrivals[step] - arrivals[0] >= step * 100 - 5,
                     qPrintable(QString("step %1 after %2 ms")
                                    .arg(step + 1)
                                    .arg(arrivals[step] - arrivals[0])));
    }

    void aStepThatCannotBeOnTimeGoesLateNotLost()
    {
        // Three messages a step take 153 ms with the pauses after them; steps are 20 ms apart.
        const SeriesFile series("U1,U2,U3\n1,2,3\n4,5,6\n7,8,9\n");
        PtyDevice device;
        // The 153.1 ms in the warning are three messages of 51.042 ms each, their pauses included,
        // or 153.126 ms. The interval it suggests is the next whole millisecond that covers this,
        // 154.
        const Run run =
            runSend({"--port", device.slavePath(), "--play", series.path(), "--every", "20ms"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Told once, before the play, with the step the line can keep; not again step by step.
        QCOMPARE(run.err,
                 QString("rs232-send: warning: the schedule cannot be kept: step 2 (row 3) "
                         "is due 20ms after the step before, which needs 153.1ms of the "
                         "line with the pause after each message; such steps go out "
                         "late, in order, none dropped. The tightest step this series "
                         "can keep is 154ms (--every 154ms).\n"));
        // All nine messages must be there in order, 18 bytes: being late drops no step and joins
        // no two.
        QCOMPARE(device.expectExactly(QByteArray("\x00"
                                                 "1\x01"
                                                 "2\x02"
                                                 "3\x00"
                                                 "4\x01"
                                                 "5\x02"
                                                 "6\x00"
                                                 "7\x01"
                                                 "8\x02"
                                                 "9",
                                                 18)),
                 QString());
    }

    void badSeriesIsRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        // The fault is in the last row, so the series must have been checked to its end before the
        // first step goes out.
        QTest::newRow("a value over 8 bytes in the last row")
            << QByteArray("U1,U2\n1,2\n3,123456789\n") << QStringList{}
            << "row 3, column 2: The value of U2 is longer than 8 bytes.";
        // A quoted cell may hold a line break as far as the format goes; it is the value that must
        // not.
        QTest::newRow("a control character")
            << QByteArray("t,T1\n0,\"2\n5\"\n") << QStringList{}
            << "row 2, column 2: The value of T1 has a control character";
        QTest::newRow("a character outside the code page")
            << QByteArray("U1\n1\n2 €\n") << QStringList{}
            << "row 3, column 1: The value of U1 has a character";
        QTest::newRow("an unknown channel") << QByteArray("U1,X9\n1,2\n") << QStringList{}
                                            << "row 1, column 2: \"X9\" is no channel";
        // Rows are counted with the header and blank lines in: the header is 1, the full row 2,
        // the blank 3 and the short one 4. Column 2 is the first that is missing.
        QTest::newRow("a short row, counted as a spreadsheet counts")
            << QByteArray("U1,U2\n1,2\n\n3\n") << QStringList{}
            << "row 4, column 2: the row has 1 cells";
        // 0.5 after 1: the times must not fall from one row to the next.
        QTest::newRow("time going back") << QByteArray("t,U1\n1,1\n0.5,2\n") << QStringList{}
                                         << "row 3, column 1: the time goes back";
        QTest::newRow("a broken quote") << QByteArray("U1\n\"1\"x\n") << QStringList{}
                                        << "row 2, column 1: text after the closing quote";
        // The count is the largest signed 64-bit number. At one second a step, the length in any
        // finer unit would not fit in 64 bits, so the limit must be checked without working it out
        // that way.
        QTest::newRow("a count whose schedule would overflow")
            << QByteArray("U1\n1\n")
            << QStringList{"--every", "1s", "--loop", "--count", "9223372036854775807"}
            << "--count 9223372036854775807 makes the play last over 100 years, the longest it "
               "may.";
        // Both would set when a step is due, so the pair is refused and neither wins silently.
        QTest::newRow("t and --every") << QByteArray("t,U1\n0,1\n") << QStringList{"--every", "1s"}
                                       << "the series has a time column, so --every has no say";
    }
    void badSeriesIsRefusedWhole()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, options);
        QFETCH(QString, reason);
        const SeriesFile series(csv);
        PtyDevice device;
        const Run run =
            runSend(QStringList{"--port", device.slavePath(), "--play", series.path()} + options);
        QCOMPARE(run.exitCode, 2);
        // The path, row and column lead the message, so that the user can go straight to the cell.
        QVERIFY2(run.err.contains(series.path() + ": " + reason), qPrintable(run.err));
        QCOMPARE(device.readFor(200ms), QByteArray());
    }

    void dryRunShowsTheStepsAndSendsNothing()
    {
        const SeriesFile series("t,U2,I3\n0,12.5,\n1.5,,-1\n");
        PtyDevice device;
        const Run run =
            runSend({"--port", device.slavePath(), "--play", series.path(), "--dry-run"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // 31 32 2e 35 is the text 12.5 and 2d 31 is -1, each after its channel's code. Step 1 is
        // row 2 because the header counts as a row, and step 2 leaves out the empty U2.
        QCOMPARE(run.out, QString("+0.000 s  step 1  row 2  01 31 32 2e 35\n"
                                  "+1.500 s  step 2  row 3  06 2d 31\n"));
        // A port was named, and still a dry run must write nothing to it.
        QCOMPARE(device.readFor(200ms), QByteArray());
    }

    void stopSignalLeavesOnlyWholeMessages()
    {
        // Far more rows than can go out before the signal, so a play that ignored it would be
        // found by the number of messages.
        const SeriesFile series(fullRows(200));
        PtyDevice device;
        QProcess send;
        send.start(RS232_SEND, {"--port", device.slavePath(), "--all", "--every", "20ms", "--play",
                                series.path()});
        // Two whole messages read show that the play is under way before anything is stopped.
        QByteArray received = device.read(2 * 129, 5000ms);
        QCOMPARE(received.size(), 2 * 129);
        // Holds a message on the line, so that the signal comes while it is being sent.
        device.stopReading();
        QTest::qWait(100);
        // Sends SIGTERM while the device takes nothing. The program must note the stop and still
        // finish the message it has begun.
        send.terminate();
        QTest::qWait(100);
        // Has to come before the wait for the end, because the message held up can be finished
        // only once the device reads again.
        device.resumeReading();
        QVERIFY(send.waitForFinished(10'000));
        received += device.readFor(300ms);
        // 128 + 15, the shell's way to tell an end by SIGTERM.
        QCOMPARE(send.exitCode(), 143);
        // A message cut short would leave a remainder.
        QCOMPARE(received.size() % 129, 0);
        // Each message is then checked by its first nine bytes, the zero and U1's eight digits,
        // which rise by 16 a row: none is missing, repeated or out of order.
        const qsizetype messages = received.size() / 129;
        QVERIFY(messages < 200);
        for (qsizetype m = 0; m < messages; ++m)
            QCOMPARE(received.mid(m * 129, 9),
                     QByteArray(1, '\0') + QByteArray::number(10'000'000 + m * 16));
        const QString err = QString::fromUtf8(send.readAllStandardError());
        // The program's own count must agree with what arrived, in the singular for one step.
        const QString count = messages == 1 ? QString("1 step") : QString("%1 steps").arg(messages);
        QVERIFY2(err.contains("stopped after " + count), qPrintable(err));
    }

    void writeFailureNamesTheStep()
    {
        const SeriesFile series("U1\n1\n2\n3\n");
        PtyDevice device;
        QProcess send;
        // The 200 ms between steps give the test time to stop the device after step 1 and before
        // step 2 is written.
        send.start(RS232_SEND,
                   {"--port", device.slavePath(), "--every", "200ms", "--play", series.path()});
        QCOMPARE(device.read(2, 5000ms), QByteArray("\x00"
                                                    "1",
                                                    2));
        device.stopReading();
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 1);
        const QString err = QString::fromUtf8(send.readAllStandardError());
        // The step alone would not lead the user to the line in the file, so the error names the
        // row too: step 2 is row 3, after the header.
        QVERIFY2(err.contains("step 2 (row 3)") && err.contains(device.slavePath()),
                 qPrintable(err));
    }

    void unreadableStandardInputIsReported_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("closed") << true << "cannot read standard input: it is closed.";
        QTest::newRow("a directory") << false << "cannot read standard input: Is a directory.";
    }
    void unreadableStandardInputIsReported()
    {
        QFETCH(bool, closed);
        QFETCH(QString, reason);
        const QTemporaryDir folder;
        QProcess send;
        // The modifier runs in the child after QProcess has set up its streams, so the close is
        // what the program finds. A directory, in the other case, can be opened but fails when it
        // is read.
        if (closed)
            send.setChildProcessModifier([] { ::close(STDIN_FILENO); });
        else
            send.setStandardInputFile(folder.path());
        // A dry run opens no port, so none is named, and the input is what the run fails on.
        send.start(RS232_SEND, {"--play", "-", "--dry-run"});
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(send.readAllStandardError()), "rs232-send: " + reason + "\n");
    }

    void dryRunStopsQuietlyWhenItsReaderGoes()
    {
        const SeriesFile series("U1\n1\n2\n");
        // A pipe of the test's own, whose reader goes as head's does after its lines.
        int output[2];
        QCOMPARE(::pipe(output), 0);
        QProcess send;
        // The child must close its copy of the reading end. As long as it held one, the pipe would
        // still have a reader, and its writes would never fail when the test's reader goes.
        send.setChildProcessModifier([&output] {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            ::close(output[1]);
        });
        // Twenty million lines are far more than a pipe holds, so the program is still writing
        // when the reader goes.
        send.start(RS232_SEND, {"--play", series.path(), "--every", "1ms", "--loop", "--count",
                                "20000000", "--dry-run"});
        ::close(output[1]);
        // The first line has 30 characters without its line end; the 31st place stays zero and
        // ends the string.
        char line[31] = {};
        const bool read = ::read(output[0], line, 30) == 30;
        ::close(output[0]);
        // Checked only after the descriptor is closed, because a failed check leaves the function
        // at once.
        QVERIFY(read);
        QCOMPARE(QByteArray(line), QByteArray("+0.000 s  step 1  row 2  00 31"));
        QVERIFY(send.waitForFinished(10'000));
        // An end by SIGPIPE would be a crash exit here. The program has to notice the lost reader
        // itself and finish with 0 and no error.
        QCOMPARE(send.exitStatus(), QProcess::NormalExit);
        QCOMPARE(send.exitCode(), 0);
        QCOMPARE(send.readAllStandardError(), QByteArray());
    }

    // Decided by what the program did, not by when the test saw it: its warning, and its
    // journal's stamps of when each write began.
    void aStoppedProgramsLateStepsKeepTheirPause()
    {
        // Five steps 100 ms apart: the last four are due 100 to 400 ms after the first, all within
        // the 500 ms the program is held.
        const SeriesFile series("U1\n1\n2\n3\n4\n5\n");
        const QTemporaryDir dir;
        const QString journal = dir.filePath("journal.csv");
        PtyDevice device;
        QProcess send;
        startPlay(send, device, series, {"--every", "100ms", "--journal", journal});
        // Read before the stop, so the program is held after step 1 and not while it starts.
        QCOMPARE(device.read(2, 5000ms), QByteArray("\x00"
                                                    "1",
                                                    2));
        ::kill(static_cast<pid_t>(send.processId()), SIGSTOP);
        QTest::qWait(500); // the stop itself: long enough for steps to come due meanwhile
        ::kill(static_cast<pid_t>(send.processId()), SIGCONT);
        // Four messages of two bytes, steps 2 to 5.
        const QByteArray received = device.read(8, 5000ms);
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 0);
        QCOMPARE(received, u1Steps(2, 5));
        // The steps held up go out one by one, each after the pause, not as one run of bytes.
        const QStringList times = journalTimes(journal);
        // One journal row for each step, or the differences below would pair the wrong ones.
        QCOMPARE(times.size(), 5);
        // The journal has seconds with a fraction; rounding to whole milliseconds keeps a
        // floating-point remainder from turning 50 into 49.
        const auto ms = [&times](int step) {
            return std::llround(times[step].toDouble() * 1000);
        };
        for (int step = 1; step < 5; ++step)
            QVERIFY2(ms(step) - ms(step - 1) >= 50,
                     qPrintable(QString("steps %1 and %2 began %3 ms apart")
                                    .arg(step)
                                    .arg(step + 1)
                                    .arg(ms(step) - ms(step - 1))));
        // One warning for the hold, however many steps it moved.
        const QString err = QString::fromUtf8(send.readAllStandardError());
        // How many steps were late, and by how much, depends on the machine, so those digits are
        // left open. The last step, 5 in row 6, is fixed in both forms. The anchors at both ends
        // let no second warning pass.
        static const QRegularExpression hold(
            "^rs232-send: warning: (\\d steps went out late, steps \\d to 5 \\(rows \\d to 6\\), "
            "by up to [0-9.]+m?s|step 5 \\(row 6\\) went out [0-9.]+m?s late): the line was free, "
            "but the program ran late \\(it was stopped, or the system was busy\\)(; each went "
            "after its pause)?\\.\n$");
        QVERIFY2(hold.match(err).hasMatch(), qPrintable(err));
    }

    void unplugEndsThePlayAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("reconnect");
        // The steps and the reconnect are far longer than the wait for the end, so that a play
        // which waited for either is told apart from one that ends at once, on a loaded machine.
        QTest::newRow("between steps") << QStringList{"--every", "30s"} << false;
        // The adapter of a pty cannot be told from another, so these 20 s must not be waited out.
        QTest::newRow("between steps, with a reconnect the adapter cannot have")
            << QStringList{"--every", "30s", "--reconnect", "20s"} << true;
    }

    // A pty is no adapter the system can tell from another: --reconnect says so at the start,
    // and the play ends as without it.
    void unplugEndsThePlayAtOnce()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, reconnect);
        const SeriesFile series("U1\n1\n2\n3\n");
        PtyDevice device;
        QProcess send;
        startPlay(send, device, series, arguments);
        // Step 1 has arrived and step 2 is 30 s away, so the unplug falls in the idle time, when
        // no write is there to fail.
        QCOMPARE(device.read(2, 5000ms), QByteArray("\x00"
                                                    "1",
                                                    2));
        device.hangUp();
        // The program must be watching the device while it waits: its next write would come long
        // after these 5 s.
        QVERIFY2(send.waitForFinished(5000), "still playing 5 s after the unplug");
        QCOMPARE(send.exitCode(), 1);
        const QString err = QString::fromUtf8(send.readAllStandardError());
        const QString warning = "rs232-send: warning: --reconnect: the adapter of " +
                                device.slavePath() +
                                " cannot be told from another, so it is not opened again after "
                                "an unplug.\n";
        // Step 2 is named although it was not due yet, as it is the first step that did not go
        // out.
        const QString gone = "rs232-send: step 2 (row 3): Cannot write to port " +
                             device.slavePath() +
                             ": the device is gone (unplugged or switched off).";
        const QString count = " The play failed after 1 step.\n";
        // Compared whole, so that the warning, the reason and the count each appear once and in
        // this order.
        QCOMPARE(err, reconnect ? warning + gone +
                                      " Its adapter cannot be told from another, so it is not "
                                      "opened again." +
                                      count
                                : gone + count);
    }

    // The warning is no error: the value is sent and the exit code stays 0.
    void reconnectOfAPtyWarnsAndSendsAsUsual()
    {
        PtyDevice device;
        const Run run = runSend({"--port", device.slavePath(), "--reconnect", "5s", "U2=12.5"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, "rs232-send: warning: --reconnect: the adapter of " + device.slavePath() +
                              " cannot be told from another, so it is not opened again after an "
                              "unplug.\n");
        QCOMPARE(device.expectExactly(QByteArray("\x01"
                                                 "12.5",
                                                 5)),
                 QString());
    }

    // A play's interval is kept when it covers the step before on the line: its bytes and the
    // pause after them, 51.042 ms for a two-byte message. Under that, the schedule is told to
    // be one that cannot be kept, before anything is sent.
    void theIntervalThatKeepsTheScheduleIsTheLineTime_data()
    {
        QTest::addColumn<QString>("every");
        QTest::addColumn<bool>("warned");
        // The limit itself is enough; one microsecond less, two rows on, is not.
        QTest::newRow("the line time exactly") << "51.042ms" << false;
        QTest::newRow("longer") << "52ms" << false;
        QTest::newRow("a microsecond less") << "51.041ms" << true;
        QTest::newRow("the pause alone") << "50ms" << true;
        QTest::newRow("under the pause") << "49ms" << true;
    }
    void theIntervalThatKeepsTheScheduleIsTheLineTime()
    {
        QFETCH(QString, every);
        QFETCH(bool, warned);
        // Ties the figures in the table to the program's constants: a pause of 50 ms and 1.042 ms
        // for two bytes. If either changes, this line fails first and tells that the rows need new
        // numbers.
        QCOMPARE(std::chrono::microseconds(51'042), wireTime(2) + messageGap);
        const SeriesFile series("U1\n1\n2\n3\n");
        // No port to open: the warning comes before the port, and nothing is sent anywhere.
        QTemporaryDir nowhere;
        // The path leads to nothing in an empty folder, so the exit code is 1 in each row, warned
        // or not.
        const Run run = runSend(
            {"--port", nowhere.filePath("none"), "--play", series.path(), "--every", every});
        QCOMPARE(run.exitCode, 1);
        // Compares two truths, so a warning where none is due fails as well as a missing one.
        QVERIFY2(run.err.contains("the schedule cannot be kept") == warned, qPrintable(run.err));
    }

    // A standard output that cannot take the text, such as a full disk, is a failure of the run,
    // said on standard error, never an exit status of 0.
    void aFullStandardOutputFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("--list") << QStringList{"--list"};
        QTest::newRow("--dry-run") << QStringList{"--dry-run"};
    }
    void aFullStandardOutputFails()
    {
        QFETCH(QStringList, arguments);
        const SeriesFile series("U1\n1\n2\n");
        // A dry run needs a series to show. The path exists only inside the test, so it is added
        // here and not in the table.
        if (arguments == QStringList{"--dry-run"})
            arguments = QStringList{"--play", series.path()} + arguments;
        // With no ports there is no text to write, so a full output would not be noticed and the
        // run would rightly succeed.
        if (arguments == QStringList{"--list"} && runSend(arguments).out.isEmpty())
            QSKIP("this machine lists no serial port, so --list writes nothing");
        QProcess send;
        // Linux's /dev/full can be opened, but each write to it fails with no space left.
        send.setStandardOutputFile("/dev/full");
        send.start(RS232_SEND, arguments);
        const Run run = finishedRun(send);
        QCOMPARE(run.exitCode, 1);
        // The reason is the system's own text for the failed write, after a prefix that is the
        // same for all four options.
        QCOMPARE(run.err, "rs232-send: cannot write standard output: No space left on device.\n");
    }

    void helpAndVersion()
    {
        const Run help = runSend({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--port") && help.out.contains("--clear"));
        const Run version = runSend({"--version"});
        QCOMPARE(version.exitCode, 0);
        // Any version number will do, but the output must be that one line, so that a script can
        // read it.
        QVERIFY2(
            QRegularExpression("^rs232-send \\d+\\.\\d+\\.\\d+\n$").match(version.out).hasMatch(),
            qPrintable(version.out));
    }
};

// Runs the slots with a core application only, so no display is needed. The .moc is included below
// because the class with Q_OBJECT is defined in this source, not in a header.
QTEST_GUILESS_MAIN(TestSend)
#include "tst_send.moc"
