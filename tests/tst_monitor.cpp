// rs232-monitor fed through its own virtual port, by the link and by the real window.
#include "Controls.h"
#include "ErrorBoxCatcher.h"
#include "HangUpWatch.h"
#include "MessageText.h"
#include "Monitor.h"
#include "MonitorLink.h"
#include "PortSymlink.h"
#include "PrintQueue.h"
#include "PtyDevice.h"
#include "TBlockSerial.h"
#include "Unit1.h"
#include "VirtualPort.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the built rs232-monitor as a child and reads its output line by line. The constructor waits
// for the first line, so the port can be opened as soon as the object exists. If the monitor
// refuses to start, or prints something else first, port() stays empty.
class MonitorProcess
{
public:
    explicit MonitorProcess(const QStringList &arguments = {})
    {
        m_process.start(QStringLiteral(RS232_MONITOR), arguments);
        const QString first = nextLine();
        if (first.startsWith("virtual port: "))
            m_port = first.mid(14).section(' ', 0, 0);
    }
    ~MonitorProcess()
    {
        // The kill is SIGKILL, so the monitor cannot tidy up: a link made with --link stays behind
        // unless the monitor had already ended by itself. The wait reaps the child before the
        // QProcess goes.
        m_process.kill();
        m_process.waitForFinished();
    }

    QString port() const { return m_port; }
    QProcess &process() { return m_process; }

    // The next line the monitor prints, or an empty text after the deadline.
    QString nextLine(int deadlineMs = 3000)
    {
        const QDeadlineTimer deadline(deadlineMs);
        // Output may arrive in pieces, so one wait is not enough for a whole line. The deadline
        // covers the whole loop, and a monitor that has ended stops it at once instead of using up
        // the time.
        while (!m_process.canReadLine() && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // The next line about a message (skipping the greeting).
    QString nextMessageLine(int deadlineMs = 3000)
    {
        // An empty line means that time ran out or the output ended, and so ends the search. The
        // deadline starts afresh for each line skipped.
        for (QString line = nextLine(deadlineMs); !line.isEmpty(); line = nextLine(deadlineMs)) {
            // Two spaces after "byte" or "bytes" mark the count column of a message line. Warnings
            // are returned too, so a test that expects none sees one in place of its message.
            if (line.contains(QRegularExpression(" bytes?  ")) || line.startsWith("warning:"))
                return line;
        }
        return {};
    }

private:
    QProcess m_process;
    QString m_port;
};

// A monitor whose standard output is the write end of a pipe that the test reads, or not,
// as it likes; the pipe holds one page, so that it fills soon.
class PipedMonitor
{
public:
    explicit PipedMonitor(const QStringList &arguments)
    {
        int ends[2];
        // With O_CLOEXEC the monitor does not inherit the read end. If it did, closing the test's
        // own copy would leave the pipe with a reader, and the monitor's writes would never fail.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_read = ends[0];
        ::fcntl(m_read, F_SETPIPE_SZ, 4096);
        const int write = ends[1];
        // This runs in the child before the program starts. dup2 makes standard output a copy of
        // the write end, and the copy does not carry the close-on-exec flag. The parent then
        // closes its own write end, so that the reader sees the end of the output when the monitor
        // exits.
        m_process.setChildProcessModifier([write] { ::dup2(write, STDOUT_FILENO); });
        m_process.start(QStringLiteral(RS232_MONITOR), arguments);
        ::close(write);
    }
    ~PipedMonitor()
    {
        // The monitor is ended before the read end is closed, so it does not see a closed output
        // during the clean-up.
        m_process.kill();
        m_process.waitForFinished();
        closeOutput();
    }
    QProcess &process() { return m_process; }
    void closeOutput()
    {
        // The descriptor is set to -1 afterwards, so the destructor may call this again after a
        // test has closed the output itself.
        if (m_read >= 0)
            ::close(m_read);
        m_read = -1;
    }
    // Reads lines until one contains `text` or three seconds pass; all lines read so far.
    QStringList readUntil(const QString &text)
    {
        const QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired()) {
            // Lines already buffered are used up before the pipe is read again. What follows the
            // matching line stays in the buffer for the next call.
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                m_lines << QString::fromUtf8(m_buffer.first(end));
                m_buffer.remove(0, end + 1);
                if (m_lines.last().contains(text))
                    break;
                continue;
            }
            // Waiting at most 100 ms at a time lets the loop look at its deadline even when the
            // monitor prints nothing.
            pollfd ready{m_read, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(m_read, chunk, sizeof chunk);
            // Zero means that the last write end was closed, so no more lines can come.
            if (n <= 0)
                break;
            m_buffer.append(chunk, n);
        }
        // The list grows over the life of the object: a later call returns the earlier lines as
        // well, with the newest at the end.
        return m_lines;
    }

private:
    QProcess m_process;
    int m_read = -1;
    QByteArray m_buffer;
    QStringList m_lines;
};

// The bytes that process `pid` has read so far, from any file (/proc/PID/io).
qint64 bytesReadBy(pid_t pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = io.readLine(); !line.isEmpty(); line = io.readLine()) {
        // The rchar field counts what read calls returned, whatever the kind of file, so bytes
        // read from the pty are in it. "rchar: " is 7 characters long.
        if (line.startsWith("rchar: "))
            return line.mid(7).trimmed().toLongLong();
    }
    // A result of -1 is below any total waited for, so waitUntilRead goes on trying until its
    // deadline when the count cannot be had.
    return -1;
}

// Whether the main thread of process `pid` sleeps, as in a wait for its next event.
bool mainThreadSleeps(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or parentheses. Hence the search for the last ')', then a step over it and
    // the space: in "12 (a) b) S 1" this finds S.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "S";
}

// Waits until the monitor, process `pid`, has done with what it read and waits again.
bool waitUntilIdle(pid_t pid)
{
    const QDeadlineTimer deadline(5000);
    // There is no event to wait for, so the state is polled; the yield gives the processor to the
    // monitor in between.
    while (!mainThreadSleeps(pid)) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Waits until the monitor has read `total` bytes in all and waits again.
bool waitUntilRead(pid_t pid, qint64 total)
{
    const QDeadlineTimer deadline(5000);
    while (bytesReadBy(pid) < total) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    // The count rises as soon as read returns, before the monitor has dealt with the bytes, so the
    // sleep that follows has to be awaited too.
    return waitUntilIdle(pid);
}

// A sender of the test's own on the virtual port, with the settings it likes.
int openAsSender(const QString &port, speed_t speed, bool raw)
{
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. The caller owns the
    // descriptor and closes it.
    const int fd = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY);
    termios settings{};
    ::tcgetattr(fd, &settings);
    // Without raw, line editing and echo are switched on, as on an interactive terminal; the
    // monitor is expected to call such a line "not raw".
    if (raw)
        ::cfmakeraw(&settings);
    else
        settings.c_lflag |= ICANON | ECHO;
    ::cfsetspeed(&settings, speed);
    ::tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// Drops root for nobody, in a child process; an ordinary user stays who they are.
void becomeOrdinaryUser()
{
    // The order matters: once the user ID is given up, the process may no longer change its
    // groups, so setuid comes last. Failure ends the child with _exit, which runs none of the exit
    // handlers inherited from the test.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(3);
}

// A copy of `program` that the ordinary user may run: the build folder may lie where only its
// owner may enter (a clone in root's home). Empty when the copy cannot be made.
QString reachableCopy(const QTemporaryDir &folder, const QString &program)
{
    const QString copy = folder.filePath(QFileInfo(program).fileName());
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;
    // The folder needs new permissions as well as the copy, because QTemporaryDir makes it for its
    // owner alone. The copy goes when the caller's folder object does, so that object must outlive
    // the process started from it.
    if (!QFile::setPermissions(folder.path(), everyone) || !QFile::copy(program, copy) ||
        !QFile::setPermissions(copy, everyone))
        return {};
    return copy;
}

} // namespace

// Some slots drive the classes directly in this process, such as Monitor, PrintQueue and
// HangUpWatch; others run the built programs and judge them by their output, exit code and links.
// Each slot makes its own ports, folders and processes, so none depends on another having run.
class TestMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void describesMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("channel") << QByteArray("\x01"
                                               "12.5")
                                 << "U2 = \"12.5\"";
        QTest::newRow("H4 empty") << QByteArray("\x0F") << "H4 = \"\"";
        // Code 0x00 starts both a U1 message and a send all. With up to 8 value bytes nothing
        // tells them apart, so the text names both; the length 3 is given because the data starts
        // with a NUL.
        QTest::newRow("0x00 short may be either") << QByteArray("\x00"
                                                                "12",
                                                                3)
                                                  << "U1 = \"12\" (or send all)";
        QTest::newRow("0x00 with a value's 8 bytes may be either")
            << QByteArray("\x00"
                          "12345678",
                          9)
            << "U1 = \"12345678\" (or send all)";
        // Nine value bytes are more than one channel may have, so this can only be a send all.
        QTest::newRow("0x00 long is send all") << QByteArray("\x00"
                                                             "123456789",
                                                             10)
                                               << "send all: 9 value bytes";
        QTest::newRow("clear all") << QByteArray("\x11") << "clear all";
        QTest::newRow("clear all and one byte more") << QByteArray("\x11"
                                                                   "1")
                                                     << "clear all, then 1 byte unexpected: \"1\"";
        QTest::newRow("clear all and two bytes more")
            << QByteArray("\x11"
                          "12")
            << "clear all, then 2 bytes unexpected: \"12\"";
        QTest::newRow("unknown code") << QByteArray("\x10"
                                                    "1")
                                      << "unknown code 0x10";
        // A quote and a backslash each get a backslash, and control bytes are shown in hex, so a
        // line break in a value cannot break the monitor's line. 0xB0 is printable in Latin-1 and
        // appears as the degree sign.
        QTest::newRow("escaped bytes") << QByteArray("\x02"
                                                     "a\"\\\n\x7f\xb0")
                                       << "U3 = \"a\\\"\\\\\\x0a\\x7f°\"";
        QTest::newRow("a value's 8 bytes") << QByteArray("\x03"
                                                         "12345678")
                                           << "U4 = \"12345678\"";
        QTest::newRow("over-long channel value")
            << QByteArray("\x03"
                          "123456789")
            << "U4 = \"123456789\" (9 value bytes, more than 8)";
    }
    void describesMessages()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, text);
        QCOMPARE(describeMessage(message), text);
    }

    // The idle timer's event comes late on a busy machine, after the next bytes were read:
    // the line was idle for the gap all the same, so they begin a message of their own.
    void bytesAfterAnIdleGapBeginANewMessageThoughTheTimerIsLate()
    {
        QStringList lines;
        // The gap is 2 ms and the test then sleeps for 5 ms without running events, so the timer
        // cannot have ended the first message. The second receive has to find from the clock that
        // the gap has passed.
        Monitor monitor(std::chrono::milliseconds(2),
                        [&](const QByteArray &line) { lines << QString::fromUtf8(line); });
        monitor.receive("\x01"
                        "1");
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // no events: the timer waits
        monitor.receive("\x11");
        // The second message is still waiting for its own gap; flush ends it, and its line is
        // printed without the timer.
        monitor.flush();
        QCOMPARE(lines.size(), 2);
        // Comparing only the end of the line leaves out the time of day in front.
        QVERIFY2(lines.at(0).endsWith("  2 bytes  01 31  U2 = \"1\""), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).endsWith("  1 byte   11  clear all"), qPrintable(lines.at(1)));
    }

    void printsEachMessage()
    {
        MonitorProcess monitor;
        QVERIFY(!monitor.port().isEmpty());
        TBlockSerial link;
        QVERIFY2(link.open(monitor.port()) && link.configure(), qPrintable(link.lastError()));

        // The code and "12.5" make 5 bytes, which the printed line must show as its count, in hex
        // and as text.
        QVERIFY(link.writeBytes(QByteArray("\x01"
                                           "12.5",
                                           5)));
        QString line = monitor.nextMessageLine();
        QVERIFY2(line.contains(QRegularExpression(
                     R"(^\d\d:\d\d:\d\d\.\d{3} +5 bytes  01 31 32 2e 35  U2 = "12\.5"$)")),
                 qPrintable(line));

        // After the code come 2 + 1 + 7 = 10 value bytes, more than the 8 of a single channel, so
        // the line can be read only as send all.
        QVERIFY(link.writeBytes(QByteArray("\x00"
                                           "12"
                                           "5"
                                           "1234567",
                                           11)));
        line = monitor.nextMessageLine();
        QVERIFY2(line.endsWith("send all: 10 value bytes"), qPrintable(line));

        QVERIFY(link.writeBytes("\x11"));
        line = monitor.nextMessageLine();
        // One byte is "1 byte", lined up with the longer counts.
        QVERIFY2(line.contains(
                     QRegularExpression(R"(^\d\d:\d\d:\d\d\.\d{3}    1 byte   11  clear all$)")),
                 qPrintable(line));
    }

    void idleGapsSplitMessages()
    {
        // A gap of 40 ms leaves room for two separate writes to fall within one message, as the
        // last part of this test needs.
        MonitorProcess monitor({"--gap", "40"});
        TBlockSerial link;
        QVERIFY(link.open(monitor.port()) && link.configure());
        QVERIFY(link.writeBytes("\x01"
                                "1"));
        // The monitor shows a message only once the line has been idle for the gap.
        QVERIFY2(monitor.nextMessageLine().endsWith("U2 = \"1\""), "first message");
        QVERIFY(link.writeBytes("\x02"
                                "2"));
        QVERIFY2(monitor.nextMessageLine().endsWith("U3 = \"2\""), "second message");
        // Within the gap, bytes belong to one message: the protocol marks no boundary.
        QVERIFY(link.writeBytes("\x01"
                                "1"));
        QVERIFY(link.writeBytes("\x02"
                                "2"));
        // Both writes went out without waiting for a line in between, so one message of 4 bytes is
        // expected: 02 32 is not split off although 0x02 is a channel code.
        const QString joined = monitor.nextMessageLine();
        QVERIFY2(joined.contains("4 bytes  01 31 02 32"), qPrintable(joined));
    }

    void warnsAboutAWrongLine()
    {
        MonitorProcess monitor;
        TBlockSerial link;
        LineSettings slow = deviceLine;
        // Only the speed differs from the device's line, so the warning can have no other cause.
        slow.baudRate = 9600;
        QVERIFY(link.open(monitor.port()) && link.configure(slow));
        QVERIFY(link.writeBytes("\x11"));
        const QString warning = monitor.nextMessageLine();
        QVERIFY2(warning.startsWith("warning:") && warning.contains("9600 baud"),
                 qPrintable(warning));
        // The warning comes first and does not replace the message, which is still printed.
        QVERIFY(monitor.nextMessageLine().endsWith("clear all"));
    }

    void stopsCleanlyAndRemovesItsLink_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("said");
        QTest::newRow("SIGINT") << int(SIGINT) << "stopped by Ctrl-C";
        QTest::newRow("SIGTERM") << int(SIGTERM) << "stopped by SIGTERM";
        QTest::newRow("SIGHUP, the terminal closed") << int(SIGHUP) << "stopped by SIGHUP";
        QTest::newRow("SIGQUIT") << int(SIGQUIT) << "stopped by SIGQUIT";
    }
    void stopsCleanlyAndRemovesItsLink()
    {
        QFETCH(int, signal);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString link = dir.filePath("device");
        MonitorProcess monitor({"--link", link});
        // The constructor returned after the first printed line, so this also requires the link to
        // exist before the monitor announces its port.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), monitor.port());
        ::kill(static_cast<pid_t>(monitor.process().processId()), signal);
        QVERIFY(monitor.process().waitForFinished(3000));
        // A normal exit shows that the monitor caught the signal and ended by itself; an uncaught
        // one would be reported as CrashExit.
        QCOMPARE(monitor.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.process().exitCode(), 0);
        QVERIFY(QString::fromUtf8(monitor.process().readAll()).contains(said));
        // exists() follows a link and is false for one that leads nowhere, so a link left behind
        // would pass that check alone; isSymLink() looks at the link itself.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo::exists(monitorlink::lockPath(link)));
    }

    // A killed monitor leaves its link and its lock file; the lock goes with the process.
    // The next monitor replaces the link, also when its own pty got the dead one's number,
    // and a sender meanwhile is refused, since that number may be anyone's terminal by then.
    void aKilledMonitorsLinkIsReplacedAndLeadsNoSenderAstray()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("device");
        {
            MonitorProcess killed({"--link", link});
            QVERIFY(!killed.port().isEmpty());
            // While the monitor runs it holds the lock, which is how holder tells a live link from
            // one left behind.
            QCOMPARE(monitorlink::holder(link), monitorlink::Holder::Running);
            ::kill(static_cast<pid_t>(killed.process().processId()), SIGKILL);
            QVERIFY(killed.process().waitForFinished(3000));
        }
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(monitorlink::holder(link), monitorlink::Holder::Stopped);

        PtyDevice stranger; // perhaps with the dead monitor's number: someone's terminal now
        // The link is pointed at a pty that is open and works, while the lock file of the dead
        // monitor stays. The sender can therefore not rely on the open failing; it must notice the
        // stopped monitor.
        QVERIFY(QFile::remove(link) && QFile::link(stranger.slavePath(), link));
        QProcess send;
        send.start(QStringLiteral(RS232_SEND), {"--port", link, "U1=1"});
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 1);
        const QString err = QString::fromUtf8(send.readAllStandardError());
        QVERIFY2(err.contains("it is the link of an rs232-monitor that has stopped"),
                 qPrintable(err));
        // The message alone would not prove that nothing was sent, so the other terminal is read
        // for 200 ms and must stay empty.
        QCOMPARE(stranger.readFor(std::chrono::milliseconds(200)), QByteArray());

        // The next monitor takes over the same path although the link leads to a pty that exists,
        // and then holds the lock itself.
        MonitorProcess next({"--link", link});
        QVERIFY2(!next.port().isEmpty(), qPrintable(next.process().readAllStandardError()));
        QCOMPARE(QFileInfo(link).symLinkTarget(), next.port());
        QCOMPARE(monitorlink::holder(link), monitorlink::Holder::Running);
    }

    // The fault of a killed monitor's link, shown by hand: the new monitor's own pty, which
    // it holds, has the number that the link names.
    void aLinkToTheCallersOwnPtyIsStale()
    {
        MadeObject<VirtualPort> own = VirtualPort::create();
        QVERIFY2(own.made, qPrintable(own.error));
        QTemporaryDir dir;
        const QString link = dir.filePath("device");
        QVERIFY(QFile::link(own.made->path(), link));
        // An empty text means no objection: a link to the caller's own pty cannot belong to
        // another running monitor. With the path of another pty given as its own, the same link
        // must be left alone, since a virtual port that is still held is behind it.
        QCOMPARE(staleLinkFault(link, own.made->path()), QString());
        PtyDevice other;
        QCOMPARE(staleLinkFault(link, other.slavePath()),
                 QString("a running monitor's virtual port is there"));
        QVERIFY(QFile::remove(link));
    }

    void aKilledSenderDoesNotBlockTheNext()
    {
        MonitorProcess monitor;
        // Root passes a tty's exclusive flag, so the senders run as an ordinary user.
        if (::geteuid() == 0)
            QVERIFY(QFile::setPermissions(monitor.port(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther));
        // The child reports through this pipe whether it could open the port, so that it is killed
        // only once it really holds it.
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        // The child has a copy of the monitor object, whose destructor would kill the real
        // monitor. It must therefore never return from this block: it waits in pause until it is
        // killed, with _exit behind that.
        const pid_t holder = ::fork();
        if (holder == 0) {
            becomeOrdinaryUser();
            TBlockSerial link;
            const char answer = link.open(monitor.port()) ? 'y' : 'n';
            [[maybe_unused]] const auto written = ::write(ready[1], &answer, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 0;
        // The parent has closed its write end, so a child that died early makes this read return 0
        // and the test fails instead of waiting for ever.
        QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(answer, 'y');
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);

        const QTemporaryDir reachable;
        const QString send = reachableCopy(reachable, QStringLiteral(RS232_SEND));
        QVERIFY(!send.isEmpty());
        QProcess next;
        // The drop to an ordinary user happens in the child just before the sender starts, so the
        // test itself keeps its rights and can remove the copy.
        next.setChildProcessModifier(becomeOrdinaryUser);
        next.start(send, {"--port", monitor.port(), "--clear"});
        QVERIFY(next.waitForFinished(10'000));
        QVERIFY2(next.exitCode() == 0, next.readAllStandardError().constData());
        QVERIFY(monitor.nextMessageLine().endsWith("clear all"));
    }

    void anOverlongMessageIsKeptShortAndSaidSo()
    {
        QStringList printed;
        Monitor monitor(std::chrono::milliseconds(30),
                        [&printed](const QByteArray &line) { printed << QString::fromUtf8(line); });
        // No events run in this loop, and the pauses between the calls stay far below 30 ms, so
        // 1000 chunks of 1000 bytes count as one message of 1000000 bytes.
        for (int chunk = 0; chunk < 1000; ++chunk)
            monitor.receive(QByteArray(1000, '7'));
        monitor.flush();
        QCOMPARE(printed.size(), 1);
        // The pattern wants 31 + 1 = 32 bytes in hex and then an ellipsis: the full count is told,
        // but just the start of the data is shown.
        QVERIFY2(printed.first().contains(
                     QRegularExpression("  1000000 bytes  (37 ){31}37 …  overlong: no pause of 30 "
                                        "ms in 1000000 bytes; a message has at most 129$")),
                 qPrintable(printed.first()));
    }

    void blockedOutputDropsLinesAndSaysHowMany()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::fcntl(ends[0], F_SETPIPE_SZ, 4096);
        std::atomic<bool> closed = false;
        {
            // The queue may hold 1000 bytes. The callback is to be called when the reading end is
            // found closed, which the last part of the test brings about.
            PrintQueue output(ends[1], 1000, [&closed] { closed = true; });
            // Each line is 49 characters and a line break, so 300 of them make 15000 bytes, far
            // more than the 4096 of the pipe and the 1000 of the queue together. The dots pad the
            // number and can be taken off again later.
            for (int line = 1; line <= 300; ++line)
                output.print(QByteArray::number(line).rightJustified(49, '.'));
            // Nobody reads yet: what the pipe and the queue of 1000 bytes hold is kept, the rest
            // is dropped; the lines kept come in order, and the notice before the next.
            ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
            QByteArray read;
            char chunk[8192];
            const auto readAll = [&] {
                for (ssize_t n = 0; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;)
                    read.append(chunk, n);
            };
            // flush returns false as long as something is still waiting, so reading and flushing
            // take turns until the queue is empty; one more read then fetches what the last flush
            // put into the pipe.
            while (!output.flush(std::chrono::milliseconds(100)))
                readAll();
            readAll();
            output.print("last");
            const QDeadlineTimer deadline(3000);
            // Both the notice and the last line still have to pass through the queue, so the
            // reading goes on until "last" arrives or three seconds are over.
            while (!read.endsWith("last\n") && !deadline.hasExpired()) {
                output.flush(std::chrono::milliseconds(10));
                readAll();
            }
            QStringList lines = QString::fromUtf8(read).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.takeLast(), "last");
            // Taken from the end, the order is "last", then the notice, then the lines kept before
            // the block.
            const QString notice = lines.takeLast();
            const QRegularExpressionMatch dropped =
                QRegularExpression("^rs232-monitor: (\\d+) lines of output dropped while standard "
                                   "output was blocked$")
                    .match(notice);
            QVERIFY2(dropped.hasMatch(), qPrintable(notice));
            QVERIFY(dropped.captured(1).toInt() > 0);
            // Lines kept and lines dropped must add up to 300, so none may vanish without being
            // counted.
            QCOMPARE(lines.size() + dropped.captured(1).toInt(), 300);
            // The numbers must run from 1 without a hole: the lines dropped are the later ones,
            // not those already queued.
            for (int line = 0; line < lines.size(); ++line)
                QCOMPARE(lines[line].remove('.').toInt(), line + 1);
            ::close(ends[0]);
            output.print("to nobody");
            // With no reader left, flush must still come to an end with nothing waiting, well
            // within its three seconds.
            QVERIFY(output.flush(std::chrono::seconds(3)));
        }
        QVERIFY(closed);
        ::close(ends[1]);
    }

    void exitsWhenARealPortHangsUp()
    {
        PtyDevice device;
        QProcess monitor;
        monitor.start(QStringLiteral(RS232_MONITOR), {"--port", device.slavePath()});
        QVERIFY(monitor.waitForReadyRead(3000));
        // The greeting shows that the port is open, so the hang-up that follows hits a monitor
        // that is already listening.
        QVERIFY(monitor.readLine().startsWith("listening on"));
        device.hangUp();
        QVERIFY(monitor.waitForFinished(5000));
        // Losing the port is an error but no crash: the exit is normal with code 1, where a stop
        // by signal gives 0.
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 1);
        const QString err = QString::fromUtf8(monitor.readAllStandardError());
        QVERIFY2(err.contains("went away"), qPrintable(err));
    }

    // Whatever Qt makes of a hung-up line (a read error in 6.4, endless reads of no data in
    // later versions), the watch tells.
    void aHangUpIsToldWhateverQtReports()
    {
        PtyDevice device;
        QSerialPort port(device.slavePath());
        QVERIFY2(port.open(QIODevice::ReadOnly), qPrintable(port.errorString()));
        // A counter and not a flag, so that a second report of the same hang-up would show.
        int hungUp = 0;
        HangUpWatch watch(port, [&] { ++hungUp; });
        // Data wakes the watch too, but the line is still there.
        device.answer("hello");
        QByteArray read;
        // The macro evaluates its first argument anew on each try, so `read` collects the answer
        // even when it comes in pieces.
        QTRY_COMPARE_WITH_TIMEOUT(read += port.readAll(), QByteArray("hello"), 5000);
        QCOMPARE(hungUp, 0);
        device.hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(hungUp, 1, 5000);
        // The hung-up line stays ready for reading, so another round of events would show a watch
        // that goes on reporting.
        QCoreApplication::processEvents();
        QCOMPARE(hungUp, 1);
    }

    void listensOnlyOnASerialPort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the pty multiplexer")
            << "/dev/ptmx"
            << "cannot open port /dev/ptmx: it is not a serial port, but the pseudo-terminal "
               "multiplexer";
        QTest::newRow("/dev/null") << "/dev/null"
                                   << "cannot open port /dev/null: it is not a serial port.";
        QTest::newRow("a missing port") << "/dev/rs232-tester-missing"
                                        << "cannot open port /dev/rs232-tester-missing: no such "
                                           "port.";
    }
    void listensOnlyOnASerialPort()
    {
        QFETCH(QString, port);
        QFETCH(QString, refusal);
        QProcess monitor;
        monitor.start(QStringLiteral(RS232_MONITOR), {"--port", port});
        QVERIFY(monitor.waitForFinished(5000));
        QCOMPARE(monitor.exitCode(), 1);
        const QString err = QString::fromUtf8(monitor.readAllStandardError());
        QVERIFY2(err.startsWith("rs232-monitor: " + refusal), qPrintable(err));
        // Nothing on standard output means that the greeting was not printed before the port was
        // refused.
        QCOMPARE(monitor.readAllStandardOutput(), QByteArray());
    }

    void aClosedOutputStopsItAndRemovesTheLink()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("device");
        PipedMonitor monitor({"--link", link});
        // Waiting for the second line of the greeting makes sure that the start is over and the
        // link in use before the output is closed.
        QVERIFY(monitor.readUntil("type it into").size() == 2);
        monitor.closeOutput(); // as head -1 does
        QProcess send;
        // The message gives the monitor a line to print into the closed pipe.
        send.start(QStringLiteral(RS232_SEND), {"--port", link, "--clear"});
        QVERIFY(send.waitForFinished(10'000));
        QVERIFY(monitor.process().waitForFinished(5000));
        QCOMPARE(monitor.process().exitStatus(), QProcess::NormalExit);
        // A reader that leaves is an ordinary end, so the code is 0, unlike that for a port that
        // went away.
        QCOMPARE(monitor.process().exitCode(), 0);
        QVERIFY(QString::fromUtf8(monitor.process().readAllStandardError())
                    .contains("stopped: standard output was closed"));
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    void replacesOnlyALinkThatAStoppedMonitorLeft_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal"); // empty: replaced
        QTest::newRow("a link to a pty that is gone") << "gone"
                                                      << "";
        QTest::newRow("a link to a pty that no monitor holds") << "pty"
                                                               << "";
        QTest::newRow("a running monitor's link") << "monitor"
                                                  << "a running monitor's virtual port is there";
        QTest::newRow("a file") << "file"
                                << "File exists: it exists and is no symlink";
        QTest::newRow("a link to something else")
            << "other"
            << "File exists: it is a symlink, but not to a virtual port";
    }
    void replacesOnlyALinkThatAStoppedMonitorLeft()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        PtyDevice reused; // goes after the folder, and so after any link to it
        QTemporaryDir dir;
        const QString link = dir.filePath("device");
        // It is filled only for the "monitor" case. Declared outside the branch, it keeps that
        // monitor running, and its link held, while the second one tries to take the path.
        std::optional<MonitorProcess> running;
        if (kind == "monitor") {
            running.emplace(QStringList{"--link", link});
        } else if (kind == "file") {
            QFile file(link);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep") == 4);
        } else {
            // Three kinds of target: a pty path that leads nowhere, a pty that is open but has no
            // monitor behind it, and a path outside the ptys. The first two may be replaced; the
            // third must be kept.
            const QString target = kind == "gone"  ? QStringLiteral("/dev/pts/987654")
                                   : kind == "pty" ? reused.slavePath()
                                                   : dir.filePath("elsewhere");
            QVERIFY(QFile::link(target, link));
        }
        // For an ordinary file the target is empty both before and after, so that case is checked
        // by the file's content as well.
        const QString before = QFileInfo(link).symLinkTarget();
        MonitorProcess monitor({"--link", link});
        if (refusal.isEmpty()) {
            QVERIFY(!monitor.port().isEmpty());
            QCOMPARE(QFileInfo(link).symLinkTarget(), monitor.port());
            return;
        }
        // The constructor may already have seen the monitor end, and waitForFinished returns false
        // for a process that no longer runs, so the state is looked at first.
        QVERIFY(monitor.process().state() == QProcess::NotRunning ||
                monitor.process().waitForFinished(3000));
        QCOMPARE(monitor.process().exitCode(), 1);
        const QString err = QString::fromUtf8(monitor.process().readAllStandardError());
        QVERIFY2(err.contains(refusal), qPrintable(err));
        QCOMPARE(QFileInfo(link).symLinkTarget(), before);
        if (kind == "file") {
            QFile file(link);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("keep"));
        }
    }

    void aFloodIsReadBoundedAndAStopComesPromptly()
    {
        MonitorProcess monitor;
        const int sender = openAsSender(monitor.port(), B19200, true);
        QVERIFY(sender >= 0);
        // Both variables are shared between the test and the flooding thread: one tells it to
        // stop, the other counts what the pty has accepted.
        std::atomic<bool> flooding = true;
        std::atomic<qint64> flooded = 0;
        std::thread flood([&] {
            const QByteArray bytes(4096, '7');
            ssize_t n = 0;
            // A write waits when the pty is full, so the count goes on rising only while the
            // monitor reads.
            while (flooding && (n = ::write(sender, bytes.constData(), bytes.size())) > 0)
                flooded += n;
        });
        // Far more than every buffer on the way holds: the monitor reads all through the flood.
        QTRY_VERIFY_WITH_TIMEOUT(flooded >= qint64(4) << 20, 10000);
        ::kill(static_cast<pid_t>(monitor.process().processId()), SIGTERM);
        // The sender is still writing at this point, so the stop has to get through while data
        // keeps coming. The result is checked only after the thread has been joined, since a
        // failed check returns at once and would leave the thread running.
        const bool stopped = monitor.process().waitForFinished(3000);
        flooding = false;
        ::close(sender); // the monitor's end is gone, so a write blocked on it returns
        flood.join();
        QVERIFY(stopped);
        QCOMPARE(monitor.process().exitCode(), 0);
        const QString out = QString::fromUtf8(monitor.process().readAll());
        // The flood had no pause, so it is one overlong message: its first 32 bytes are printed on
        // the way out, and the rest is only counted.
        QVERIFY2(out.contains(QRegularExpression(" bytes  (37 ){31}37 …  overlong: no pause of")),
                 qPrintable(out.left(300)));
        QVERIFY(out.contains("stopped by SIGTERM"));
    }

    void keepsReadingTheLineWhileItsOutputIsBlocked()
    {
        PipedMonitor monitor({"--gap", "2"});
        // The greeting is read before the output is left alone; from here until the end of the
        // loop nobody empties the pipe.
        QString port = monitor.readUntil("virtual port: ").value(0);
        port = port.mid(14).section(' ', 0, 0);
        QVERIFY(!port.isEmpty());
        const int sender = openAsSender(port, B19200, true);
        const auto pid = static_cast<pid_t>(monitor.process().processId());
        // Lines of 420 bytes: the pipe and the monitor's queue of 64 KiB fill after about 170.
        const QByteArray all = QByteArray(1, '\0') + QByteArray(128, '5');
        // A monitor that stopped reading would leave the pty full: the write would wait.
        ::fcntl(sender, F_SETFL, O_NONBLOCK);
        // A failed check inside a lambda leaves only the lambda, so the loop below asks
        // currentTestFailed before it sends again.
        const auto sendAlone = [&](const QByteArray &message) {
            // The count is taken while the monitor sleeps, so that a read still going on for the
            // message before is not mistaken for this one.
            QVERIFY(waitUntilIdle(pid));
            const qint64 before = bytesReadBy(pid);
            pollfd room{sender, POLLOUT, 0};
            QVERIFY2(::poll(&room, 1, 2000) == 1, "the monitor stopped reading the line");
            QCOMPARE(::write(sender, message.constData(), message.size()), message.size());
            QVERIFY2(waitUntilRead(pid, before + message.size()), "the monitor read nothing");
            // The line stays idle for the gap, which is what ends a message.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        };
        // 250 messages are well above the roughly 170 that fit, so some lines have to be dropped.
        for (int message = 0; message < 250 && !QTest::currentTestFailed(); ++message)
            sendAlone(all);
        sendAlone("\x11");
        // Only now is the pipe read again. The lines kept come out first, then the notice, then
        // the line of the message sent after them.
        const QStringList lines = monitor.readUntil("clear all");
        ::close(sender);
        QVERIFY2(!lines.isEmpty() && lines.last().endsWith("  1 byte   11  clear all"),
                 qPrintable(lines.value(lines.size() - 1)));
        // The notice stands right before "clear all", where lines are missing, and not at the top
        // or the end.
        const QString notice = lines.value(lines.size() - 2);
        QVERIFY2(notice.contains(QRegularExpression(
                     "^rs232-monitor: \\d+ lines of output dropped while standard output was "
                     "blocked$")),
                 qPrintable(notice));
    }

    void checksTheLineAsTheSenderHadIt()
    {
        MonitorProcess monitor;
        // Set right, then put back as Qt does on close, before the monitor reads: no warning.
        int sender = openAsSender(monitor.port(), B19200, true);
        // The byte is written while the settings are right. Those put back afterwards, 38400 baud
        // with XON, line editing and echo, would each be wrong for the device.
        QCOMPARE(::write(sender, "\x11", 1), 1);
        termios restored{};
        ::tcgetattr(sender, &restored);
        ::cfsetspeed(&restored, B38400);
        restored.c_iflag |= IXON;
        restored.c_lflag |= ICANON | ECHO;
        ::tcsetattr(sender, TCSANOW, &restored);
        ::close(sender);
        // nextMessageLine returns warnings too, so a false one would come here first and fail the
        // check.
        QString line = monitor.nextMessageLine();
        QVERIFY2(line.endsWith("clear all"), qPrintable(line));
        // Set wrong and held while the monitor reads: the warning.
        sender = openAsSender(monitor.port(), B9600, false);
        // The descriptor stays open until the line has been read, so the monitor finds the wrong
        // speed and the terminal mode still in force; one warning must name both.
        QCOMPARE(::write(sender, "\x11", 1), 1);
        line = monitor.nextMessageLine();
        ::close(sender);
        QVERIFY2(line.startsWith("warning:") && line.contains("9600 baud") &&
                     line.contains("not raw"),
                 qPrintable(line));
    }

    void windowToMonitorEndToEnd()
    {
        MonitorProcess monitor;
        ErrorBoxCatcher errors;
        // The window gets an empty port list instead of the machine's own ports, so the result
        // does not depend on the hardware present.
        TForm1 window([] { return PortListText(); });
        window.show();
        // The path is typed into the editable box like a user's own entry, since the list does not
        // offer it.
        QTest::keyClicks(findPortBox(window)->lineEdit(), monitor.port());
        QTest::mouseClick(findButton(window, "OpenRS"), Qt::LeftButton);
        QTest::keyClicks(findValueBox(window, 2), "12.5");
        QTest::mouseClick(findChannelButton(window, 2), Qt::LeftButton);
        const QString line = monitor.nextMessageLine();
        QVERIFY2(line.endsWith("U2 = \"12.5\""), qPrintable(line));
        // The monitor's line proves that the message arrived; this adds that the window reported
        // no error on the way.
        QVERIFY(errors.boxes().isEmpty());
    }
};

// The end-to-end test shows widgets, so a full QApplication is needed here and not the variant
// without a GUI.
QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
