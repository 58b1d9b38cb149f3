/*
 * Runs TBlockSerial against pseudo-terminals: a test opens the slave end through the link, then
 * compares what reaches the master end, or the link's error, with what it expects. Where the
 * test's own rights or process number would get in the way, helpers fork a child that drops its
 * rights, keeps running or has already ended. The open watch is emptied before an open and read
 * after it, to show which paths were touched. The rules for device numbers, lock files, stalls,
 * queues and deadlines are also tested as plain functions, with made-up input.
 */
#include "LinkChecks.h"
#include "LinuxTerminals.h"
#include "LockFiles.h"
#include "OpenWatch.h"
#include "OutputQueue.h"
#include "PtyDevice.h"
#include "Stall.h"
#include "TBlockSerial.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// User and system time of the whole process, all its threads included, so a busy loop in any of
// them shows.
std::chrono::microseconds cpuTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval &t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// What the pty's mode bits allow the child. As root the child turns into another user and the bits
// for group and others decide; otherwise it stays the owner, and the owner's own bits are taken
// away.
enum class PtyAccess
{
    Denied,            // only the pty's owner may write
    DeniedGroupWrites, // its owner and its group may write
    Granted,
};

// Runs `probe` in a child process as an ordinary user (nobody, when the test runs as root),
// with or without access to the pty, and returns what it wrote to its pipe.
QString asUnprivilegedUser(const PtyDevice &device, const std::function<QString()> &probe,
                           PtyAccess access = PtyAccess::Denied)
{
    const QByteArray path = device.slavePath().toLocal8Bit();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("pipe failed");
    // The child has copies of the test's objects and leaves by _exit(), so that no destructor runs
    // twice, such as the one that removes a temporary folder. A failed check in it would not count
    // in the parent's test, so the probe returns text instead.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0) {
            // nobody: neither owner nor in the group of the pty
            ::chmod(path.constData(), access == PtyAccess::Granted             ? 0666
                                      : access == PtyAccess::DeniedGroupWrites ? 0620
                                                                               : 0600);
            // Groups go before the user: once setuid() has given up root, the process may no
            // longer change them. The chmod() above has to come before it too.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        } else if (access != PtyAccess::Granted) {
            // The owner is this user, whom the owner's bits now shut out.
            ::chmod(path.constData(), access == PtyAccess::DeniedGroupWrites ? 0020 : 0);
        }
        const QByteArray answer = probe().toUtf8();
        [[maybe_unused]] auto written = ::write(pipeFds[1], answer.constData(), answer.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray answer;
    char buffer[1024];
    // Ends at end of file, which comes once the child has exited, because the parent has closed
    // its own write end. Reading comes before waitpid(), or a child with an answer larger than the
    // pipe holds would block for good.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The text holds the raw wait status: the child's _exit(3) reads as 768, which is 3 times 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child failed with status %1").arg(status);
    return QString::fromUtf8(answer);
}

// Opens `name` on `link` under the open watch: whether it opened, and the paths that were
// opened meanwhile, but for what the process reads of itself under /proc.
std::pair<bool, QStringList> openWatched(TBlockSerial &link, const QString &name)
{
    takeOpenedPaths();
    const bool opened = link.open(name);
    QStringList paths = takeOpenedPaths();
    paths.removeIf([](const QString &path) { return path.startsWith("/proc/self/"); });
    return {opened, paths};
}

// A process that runs until the object goes: its number for a lock file.
class RunningProcess
{
public:
    RunningProcess()
    {
        // The child only sleeps until the destructor kills it. The waitpid() there is needed as
        // well, since a killed child stays as a zombie until its parent collects it.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~RunningProcess()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// The number of a process that has ended.
pid_t endedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    // Collected by waitpid(), the child is no longer even a zombie, which kill() with signal 0
    // would still find. Linux hands out process numbers in rising order, so this one is not soon
    // in use again.
    return pid;
}

// A lock file's text in each form, naming `pid` (%1).
QByteArray lockText(const QString &form, pid_t pid)
{
    // Right-aligned in ten characters and a newline: process 1234 gives six spaces, the digits and
    // the line end, 11 bytes in all.
    if (form == "uucp")
        return QString("%1\n").arg(pid, 10).toLatin1();
    // Process number, program and host, a line each. The host is this machine, since a process
    // number says nothing about a process on another one.
    if (form == "qt")
        return QString("%1\nanother-program\n%2\n")
            .arg(pid)
            .arg(QSysInfo::machineHostName())
            .toUtf8();
    if (form == "garbage")
        return "\x7f\x01 not a number\n";
    return {};
}

} // namespace

// Qt Test runs each slot as a test; where a slot of the same name with _data exists, once for each
// row that one adds. A failed QVERIFY or QCOMPARE leaves the slot at once, and the lines after it
// do not run.
class TestBlockSerial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAtTheDeviceLineSettings()
    {
        // Declared before the link, so that the link is destroyed first and closes the slave while
        // the master is still open.
        PtyDevice device;
        TBlockSerial link;
        QVERIFY2(link.open(device.slavePath()), qPrintable(link.lastError()));
        QVERIFY2(link.configure(), qPrintable(link.lastError()));

        const termios line = device.lineSettings();
        QCOMPARE(cfgetospeed(&line), speed_t(B19200));
        QCOMPARE(cfgetispeed(&line), speed_t(B19200));
        QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        // With IXON set, a received 0x13 would stop the output until a 0x11 came.
        QCOMPARE(line.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
        // Raw: no line editing, echo, signals or output processing that could alter a byte.
        QCOMPARE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
        QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
        QCOMPARE(line.c_iflag & (ICRNL | INLCR | ISTRIP), tcflag_t(0));
    }

    void writesExactlyTheBytes()
    {
        PtyDevice device;
        TBlockSerial link;
        QVERIFY(link.open(device.slavePath()) && link.configure());

        // The literal is in two parts because a hex escape takes all the hex digits that follow
        // it: "\x0112" would be one escape, not 0x01 and two digits. The length is 5: 01 31 32 2E
        // 35.
        QVERIFY2(link.writeBytes(QByteArray("\x01"
                                            "12.5",
                                            5)),
                 qPrintable(link.lastError()));
        QCOMPARE(device.expectExactly(QByteArray("\x01"
                                                 "12.5",
                                                 5)),
                 QString());
        QVERIFY(link.writeBytes("\x11"));
        QCOMPARE(device.expectExactly("\x11"), QString());
        // Every byte value passes untouched, CR, LF, XON/XOFF and 0xFF included.
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        QVERIFY(link.writeBytes(all));
        QCOMPARE(device.expectExactly(all), QString());
    }

    void openFailures_data()
    {
        using Code = LinkError::Code;
        QTest::addColumn<QString>("name");
        QTest::addColumn<Code>("code");
        QTest::addColumn<QString>("device");
        QTest::newRow("empty name") << "" << Code::NoPortName << "";
        QTest::newRow("missing path") << "/dev/rs232-tester-no-such-port" << Code::NoSuchPort
                                      << "/dev/rs232-tester-no-such-port";
        QTest::newRow("bare name means /dev")
            << "rs232-tester-no-such-port" << Code::NoSuchPort << "/dev/rs232-tester-no-such-port";
        QTest::newRow("a directory") << "/tmp" << Code::NotSerial << "/tmp";
    }
    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(LinkError::Code, code);
        QFETCH(QString, device);
        TBlockSerial link;
        QVERIFY(!link.open(name));
        QVERIFY(!link.isOpen());
        QCOMPARE(link.error().code, code);
        QCOMPARE(link.error().port, name);
        QCOMPARE(link.error().device, device);
        // A link that did not open refuses the write, and its error becomes that of the write
        // instead of the open's.
        QVERIFY(!link.writeBytes("x"));
        QCOMPARE(link.error().code, LinkError::Code::WriteShut);
    }

    void regularFileIsLeftUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("not-a-port");
        const QByteArray content = "keep me\n";
        {
            // The block closes the file, and so flushes it, before its modification time is taken;
            // a later flush would look like a write by the link.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QDateTime modified = QFileInfo(path).lastModified();
        TBlockSerial link;
        QVERIFY(!link.open(path));
        QCOMPARE(link.error().code, LinkError::Code::NotSerial);
        QVERIFY(!link.writeBytes("overwrite"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // Tells also of a write that left the same content behind.
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }

    void devicesThatAreNoPortsAreNeverOpened_data()
    {
        QTest::addColumn<QString>("name");
        // Character devices, as serial ports are, but no terminals; a check for the file type
        // alone would let them through.
        QTest::newRow("/dev/null") << "/dev/null";
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("a bare name under /dev") << "null";
    }
    void devicesThatAreNoPortsAreNeverOpened()
    {
        QFETCH(QString, name);
        TBlockSerial link;
        const auto [opened, paths] = openWatched(link, name);
        QVERIFY(!opened);
        QCOMPARE(link.error().code, LinkError::Code::NotSerial);
        QCOMPARE(link.error().port, name);
        QVERIFY2(!paths.join(' ').contains("/dev/"), qPrintable(paths.join(' ')));

        // The watch does see the opens that Qt makes.
        PtyDevice device;
        QVERIFY(link.open(device.slavePath()));
        // Proves that the check above can fail: if the opens went past the watch, an empty list
        // would mean nothing.
        QVERIFY2(takeOpenedPaths().contains(device.slavePath()), "the open watch is blind");
    }

    void ttyKindsByDeviceNumber_data()
    {
        QTest::addColumn<unsigned>("major");
        QTest::addColumn<unsigned>("minor");
        QTest::addColumn<TtyKind>("kind");
        // Major 4 is shared: minors up to 63 are virtual consoles and those from 64 on are serial
        // ports, so the rows sit on both sides of that border. Under major 5 each minor here is a
        // kind of its own.
        QTest::newRow("4:0 tty0, the current virtual console")
            << 4u << 0u << TtyKind::VirtualConsole;
        QTest::newRow("4:1 tty1") << 4u << 1u << TtyKind::VirtualConsole;
        QTest::newRow("4:63 tty63") << 4u << 63u << TtyKind::VirtualConsole;
        QTest::newRow("4:64 ttyS0") << 4u << 64u << TtyKind::Port;
        QTest::newRow("4:255 ttyS191") << 4u << 255u << TtyKind::Port;
        QTest::newRow("5:0 /dev/tty") << 5u << 0u << TtyKind::ControllingTerminal;
        QTest::newRow("5:1 /dev/console") << 5u << 1u << TtyKind::Console;
        QTest::newRow("5:2 /dev/ptmx and /dev/pts/ptmx") << 5u << 2u << TtyKind::PtyMultiplexer;
        QTest::newRow("136:0 /dev/pts/0") << 136u << 0u << TtyKind::PtySlave;
        // The last minor of the last pty major: Linux keeps 20 bits for the minor, and 2^20 - 1 is
        // 1048575.
        QTest::newRow("143:1048575 the last pty slave") << 143u << 1048575u << TtyKind::PtySlave;
        QTest::newRow("188:0 ttyUSB0") << 188u << 0u << TtyKind::Port;
        QTest::newRow("166:0 ttyACM0") << 166u << 0u << TtyKind::Port;
    }
    void ttyKindsByDeviceNumber()
    {
        QFETCH(unsigned, major);
        QFETCH(unsigned, minor);
        QFETCH(TtyKind, kind);
        // Works on the numbers alone, so the machine needs none of these devices.
        QCOMPARE(linuxTtyKind(major, minor), kind);
    }

    // Only looked at: stat() tells, and the open watch refuses to pass an open of the console
    // or a virtual console on, so that not even a broken link could write to one.
    void terminalsOfThisMachineAreRefusedUnopened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkTo"); // when set, `name` is a link to it in a folder
        QTest::addColumn<QString>("what");
        const QString own = "the terminal this program runs in";
        const QString console = "the system console";
        const QString virtualConsole = "a virtual console";
        const QString multiplexer = "the pseudo-terminal multiplexer";
        QTest::newRow("tty, a slip for ttyS0") << "tty"
                                               << "" << own;
        QTest::newRow("/dev/tty") << "/dev/tty"
                                  << "" << own;
        QTest::newRow("console") << "console"
                                 << "" << console;
        QTest::newRow("/dev/console") << "/dev/console"
                                      << "" << console;
        QTest::newRow("tty0") << "tty0"
                              << "" << virtualConsole;
        QTest::newRow("/dev/tty1") << "/dev/tty1"
                                   << "" << virtualConsole;
        QTest::newRow("ptmx") << "ptmx"
                              << "" << multiplexer;
        QTest::newRow("/dev/ptmx") << "/dev/ptmx"
                                   << "" << multiplexer;
        QTest::newRow("/dev/pts/ptmx") << "/dev/pts/ptmx"
                                       << "" << multiplexer;
        // In the rows with a link the name gives nothing away, or even looks like a USB port; the
        // link has to be followed and its target judged.
        QTest::newRow("a link to the console") << "usb-adapter"
                                               << "/dev/console" << console;
        QTest::newRow("a link to a virtual console") << "ttyUSB9"
                                                     << "/dev/tty2" << virtualConsole;
        QTest::newRow("a link to /dev/tty") << "port"
                                            << "/dev/tty" << own;
        QTest::newRow("a link to the multiplexer") << "pty"
                                                   << "/dev/pts/ptmx" << multiplexer;
    }
    void terminalsOfThisMachineAreRefusedUnopened()
    {
        QFETCH(QString, name);
        QFETCH(QString, linkTo);
        QFETCH(QString, what);
        QTemporaryDir dir;
        if (!linkTo.isEmpty()) {
            name = dir.filePath(name);
            QVERIFY(QFile::link(linkTo, name));
        }
        TBlockSerial link;
        const auto [opened, paths] = openWatched(link, name);
        // Stricter than for /dev/null: apart from /proc/self/, no path may have been opened at
        // all.
        QVERIFY(!opened && paths.isEmpty());
        QCOMPARE(link.error().code, LinkError::Code::NotSerial);
        QCOMPARE(link.error().port, name);
        QVERIFY2(link.error().what.startsWith(what), qPrintable(link.error().what));
        QVERIFY(!link.writeBytes("x"));
    }

    void unreachableNamesGetTheSystemsReason_data()
    {
        QTest::addColumn<QString>("where"); // a name in a folder that only root may enter
        QTest::addColumn<QString>("reason");
        QTest::newRow("a port in a folder the user may not enter") << "by-id/port"
                                                                   << "Permission denied.";
        QTest::newRow("a missing name there") << "by-id/missing"
                                              << "Permission denied.";
        // Longer than the 255 bytes that common Linux file systems allow for a name, and than the
        // 4096 of a path.
        QTest::newRow("a name 5,000 characters long")
            << QString(5000, 'x') << "File name too long.";
        QTest::newRow("links that loop") << "loop"
                                         << "Too many levels of symbolic links.";
    }
    void unreachableNamesGetTheSystemsReason()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        PtyDevice device;
        QTemporaryDir dir;
        // QTemporaryDir makes a folder for its owner alone; the child, as nobody, has to pass
        // through it to reach the names inside.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
        QVERIFY(QDir(dir.path()).mkdir("by-id"));
        QVERIFY(QFile::link(device.slavePath(), dir.filePath("by-id/port")));
        // Without the execute bit a folder cannot be entered, even by its owner, unless that is
        // root. So a missing name in it also gives "Permission denied": the system does not get as
        // far as looking. This comes after the link is made, which needs the bit.
        QFile::setPermissions(dir.filePath("by-id"), QFile::ReadOwner | QFile::WriteOwner);
        // A link to itself: following it never ends, and the system gives up with ELOOP.
        QVERIFY(QFile::link(dir.filePath("loop"), dir.filePath("loop")));
        const QString name = dir.filePath(where);
        const QString error = asUnprivilegedUser(
            device,
            [&] {
                TBlockSerial link;
                return link.open(name) ? QStringLiteral("opened") : link.lastError();
            },
            PtyAccess::Granted);
        QVERIFY2(error.startsWith("Cannot open port " + name) && error.endsWith(": " + reason),
                 qPrintable(error.right(200)));
        // The owner needs the bit again for the temporary folder to be cleared away.
        QFile::setPermissions(dir.filePath("by-id"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Another program's lock is respected whatever made it, while its process runs; a lock
    // whose process has ended is removed; one that names no process is left, and named.
    void lockFilesAreReadAsTheConventionSays_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("running");
        QTest::addColumn<PortLock::State>("state");
        QTest::newRow("UUCP form, its process runs") << "uucp" << true << PortLock::State::Held;
        QTest::newRow("Qt's form, by another program that runs")
            << "qt" << true << PortLock::State::Held;
        QTest::newRow("UUCP form, its process has ended")
            << "uucp" << false << PortLock::State::Free;
        QTest::newRow("Qt's form, its process has ended") << "qt" << false << PortLock::State::Free;
        QTest::newRow("garbage") << "garbage" << false << PortLock::State::Unreadable;
        QTest::newRow("empty") << "empty" << false << PortLock::State::Unreadable;
    }
    void lockFilesAreReadAsTheConventionSays()
    {
        QFETCH(QString, form);
        QFETCH(bool, running);
        QFETCH(PortLock::State, state);
        QTemporaryDir folder;
        // Searched first and without a lock, so that the search has to go on to the second folder.
        QTemporaryDir empty;
        RunningProcess holder;
        const pid_t pid = running ? holder.pid() : endedProcess();
        const QString file = folder.filePath("LCK..ttyUSB7");
        QFile lock(file);
        // At least 0, not more: the empty form writes no bytes. The close() below flushes the text
        // before it is read through another handle.
        QVERIFY(lock.open(QIODevice::WriteOnly) && lock.write(lockText(form, pid)) >= 0);
        lock.close();
        const PortLock found = clearStaleLocks("/dev/ttyUSB7", {empty.path(), folder.path()});
        QCOMPARE(found.state, state);
        // A stale lock is deleted by the call itself; in the other states the file has to stay.
        QCOMPARE(QFileInfo::exists(file), state != PortLock::State::Free);
        if (state != PortLock::State::Free)
            QCOMPARE(found.file, file);
        if (state == PortLock::State::Held)
            QCOMPARE(found.pid, qint64(pid));
    }

    // The same with the link, in the folder where Qt Serial Port takes its lock.
    void anotherProgramsLockKeepsThePortAndAStaleOneIsTakenOver_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("refusal"); // empty: opened
        QTest::newRow("UUCP form, a running process")
            << "uucp" << true << "it is in use by another program.";
        QTest::newRow("Qt's form, another running program")
            << "qt" << true << "it is in use by another program.";
        QTest::newRow("UUCP form, its process has ended") << "uucp" << false << "";
        QTest::newRow("garbage") << "garbage" << false << "its lock file %1 names no process";
        QTest::newRow("empty") << "empty" << false << "its lock file %1 names no process";
    }
    void anotherProgramsLockKeepsThePortAndAStaleOneIsTakenOver()
    {
        QFETCH(QString, form);
        QFETCH(bool, running);
        QFETCH(QString, refusal);
        PtyDevice device;
        RunningProcess holder;
        const pid_t pid = running ? holder.pid() : endedProcess();
        const QString file = lockFolders().first() + "/" + lockFileName(device.slavePath());
        QFile lock(file);
        // NewOnly fails when the file exists, so a lock that somebody else holds on this pty is
        // not overwritten.
        QVERIFY2(lock.open(QIODevice::NewOnly) && lock.write(lockText(form, pid)) >= 0,
                 qPrintable(file));
        lock.close();
        // Also runs when a check fails. It is declared before the link, so it acts after the link
        // has gone; where the link has removed its own lock, there is nothing left to do.
        const auto removeLock = qScopeGuard([&] { QFile::remove(file); });
        TBlockSerial link;
        const bool opened = link.open(device.slavePath());
        if (refusal.isEmpty()) {
            QVERIFY2(opened, qPrintable(link.lastError()));
            QVERIFY(link.writeBytes("ok"));
            QCOMPARE(device.expectExactly("ok"), QString());
            QVERIFY(lock.open(QIODevice::ReadOnly));
            // The stale lock has given way to a new one: its first line is the number of this
            // process.
            QCOMPARE(lock.readLine().trimmed(), QByteArray::number(::getpid()));
            lock.close();
            link.close();
            QVERIFY(!QFileInfo::exists(file));
            return;
        }
        QVERIFY(!opened);
        QVERIFY2(link.lastError().contains(QString(refusal).replace("%1", file)),
                 qPrintable(link.lastError()));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        // The other program's lock is as it was, byte for byte, and nothing was sent to the
        // device.
        QCOMPARE(lock.readAll(), lockText(form, pid));
        QCOMPARE(device.readFor(), QByteArray());
    }

    void exclusiveHolderWithoutALockIsInUse()
    {
        PtyDevice device;
        const QString error = asUnprivilegedUser(
            device,
            [&] {
                // A program that takes the port with TIOCEXCL and no lock file; root is exempt.
                const int held =
                    ::open(QFile::encodeName(device.slavePath()).constData(), O_WRONLY | O_NOCTTY);
                if (held < 0 || ::ioctl(held, TIOCEXCL) != 0)
                    return QStringLiteral("cannot hold the pty");
                // The flag belongs to the terminal and not to the process that set it, so holder
                // and link can share a process.
                TBlockSerial link;
                const QString said = link.open(device.slavePath()) ? "opened" : link.lastError();
                ::close(held);
                return said;
            },
            PtyAccess::Granted);
        QCOMPARE(error,
                 "Cannot open port " + device.slavePath() + ": it is in use by another program.");
    }

    void twoNamesOfOneDeviceCannotBothBeOpen()
    {
        PtyDevice device;
        QTemporaryDir dir;
        // The child follows the link in this folder as another user when the test runs as root.
        QFile::setPermissions(dir.path(),
                              QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther);
        const QString byId = dir.filePath("usb-FTDI_FT232R-if00-port0");
        QVERIFY(QFile::link(device.slavePath(), byId));
        // Returns text instead of checking, because it also runs in a forked child. Both links
        // close at its end, so the second run finds the pty free.
        const auto secondNameIsInUse = [&] {
            TBlockSerial first;
            if (!first.open(device.slavePath()))
                return first.lastError();
            TBlockSerial second;
            if (second.open(byId))
                return QStringLiteral("opened twice");
            return second.lastError();
        };
        // Root passes the exclusive flag of a tty, so there only the lock file tells.
        for (const QString &error :
             {secondNameIsInUse(),
              asUnprivilegedUser(device, secondNameIsInUse, PtyAccess::Granted)}) {
            QVERIFY2(error.contains("in use by another program"), qPrintable(error));
            QVERIFY2(error.contains(byId) && error.contains(device.slavePath()), qPrintable(error));
        }
    }

    void portHeldByAnotherOpenIsInUse()
    {
        PtyDevice device;
        TBlockSerial first;
        QVERIFY(first.open(device.slavePath()));
        TBlockSerial second;
        QVERIFY(!second.open(device.slavePath()));
        QCOMPARE(second.error().code, LinkError::Code::InUse);
        QCOMPARE(second.error().port, device.slavePath());
        // The first holder is not disturbed.
        QVERIFY(first.writeBytes("ok"));
        QCOMPARE(device.expectExactly("ok"), QString());
    }

    void releaseFreesThePortForTheNextOpen()
    {
        PtyDevice device;
        for (int round = 0; round < 3; ++round) {
            // Never closed by hand: the destructor at the end of each round has to free the port
            // for the next.
            TBlockSerial link;
            QVERIFY2(link.open(device.slavePath()), qPrintable(link.lastError()));
            QVERIFY(link.configure());
            // "0", "1" and "2" in turn, so that a byte left over from an earlier round would show.
            const QByteArray byte(1, char('0' + round));
            QVERIFY(link.writeBytes(byte));
            QCOMPARE(device.expectExactly(byte), QString());
        }
    }

    void permissionDeniedNamesTheGroupOnlyWhereItMayWrite_data()
    {
        QTest::addColumn<PtyAccess>("access");
        QTest::addColumn<bool>("groupHint");
        QTest::newRow("the group may write: join it") << PtyAccess::DeniedGroupWrites << true;
        QTest::newRow("only the owner may write: no group helps") << PtyAccess::Denied << false;
    }
    void permissionDeniedNamesTheGroupOnlyWhereItMayWrite()
    {
        QFETCH(PtyAccess, access);
        QFETCH(bool, groupHint);
        PtyDevice device;
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(device.slavePath()).constData(), &st), 0);
        // Points into storage of the C library that a later lookup overwrites. Whatever the probe
        // looks up happens in the child's own memory, so the names are still good afterwards.
        const group *owners = ::getgrgid(st.st_gid);
        QVERIFY(owners);
        const passwd *owner = ::getpwuid(st.st_uid);
        QVERIFY(owner);
        const QString error = asUnprivilegedUser(
            device,
            [&] {
                TBlockSerial link;
                return link.open(device.slavePath()) ? QStringLiteral("opened") : link.lastError();
            },
            access);
        QVERIFY2(error.startsWith("Cannot open port " + device.slavePath() + ": permission denied"),
                 qPrintable(error));
        const QString join = QString("Add your user to the group \"%1\"").arg(owners->gr_name);
        const QString onlyOwner =
            QString("only its owner, %1, may write to it.").arg(owner->pw_name);
        QVERIFY2(error.contains(groupHint ? join : onlyOwner), qPrintable(error));
        QVERIFY2(groupHint || !error.contains("group"), qPrintable(error));
    }

    void hungUpDeviceFailsTheWriteWithoutSpinning()
    {
        PtyDevice device;
        TBlockSerial link;
        QVERIFY(link.open(device.slavePath()) && link.configure());
        device.hangUp();

        QVERIFY(!link.writeBytes(QByteArray("\x01"
                                            "12.5",
                                            5)));
        QCOMPARE(link.error().code, LinkError::Code::Gone);
        QCOMPARE(link.error().port, device.slavePath());

        const auto cpuBefore = cpuTime();
        QTest::qWait(500); // the span whose CPU time is measured, not a wait for an event
        const auto cpuUsed = cpuTime() - cpuBefore;
        // A notifier that keeps firing on the dead descriptor would use close to the whole 500 ms;
        // a fifth of it is the limit.
        QVERIFY2(cpuUsed < 100ms,
                 qPrintable(QString("%1 us of CPU in 500 ms idle").arg(cpuUsed.count())));
        QVERIFY(!link.writeBytes("\x11")); // still fails, still reports
        QVERIFY(link.isOpen());
    }

    void goneDeviceIsToldWithoutAWrite()
    {
        PtyDevice device;
        TBlockSerial link;
        QVERIFY(!link.lineGone()); // nothing open is nothing gone
        QVERIFY(link.open(device.slavePath()) && link.configure());
        QVERIFY(!link.lineGone());
        device.stopReading(); // a stalled device is still there
        QVERIFY(!link.lineGone());
        device.resumeReading();
        QVERIFY(link.lastError().isEmpty());

        device.hangUp();
        QVERIFY(link.lineGone());
        // lineGone() sets the error itself, with the text of a failed write though none was tried.
        QCOMPARE(link.lastError(), "Cannot write to port " + device.slavePath() +
                                       ": the device is gone (unplugged or switched off).");
    }

    // The kernel fails what a write still waits for once the device is gone.
    void unplugDuringAWriteEndsItAsGone()
    {
        PtyDevice device;
        TBlockSerial link;
        QVERIFY(link.open(device.slavePath()) && link.configure());
        device.stopReading();
        // Hangs up from a second thread because writeBytes() blocks this one. The 200 ms let the
        // write begin to wait and stay well inside its deadline, which is over a second even for
        // one byte.
        std::thread unplug([&device] {
            std::this_thread::sleep_for(200ms);
            device.hangUp();
        });
        const bool written = link.writeBytes(QByteArray("\x01"
                                                        "12.5",
                                                        5));
        // Joined before the first check: a failed QVERIFY returns, and destroying a thread that is
        // still joinable ends the program.
        unplug.join();
        QVERIFY(!written);
        QCOMPARE(link.lastError(), "Cannot write to port " + device.slavePath() +
                                       ": the device is gone (unplugged or switched off).");
    }

    void stalledDeviceTimesOutAndNothingStaleArrivesLater()
    {
        PtyDevice device;
        checkStallTimesOut(device, device.slavePath(), 500ms);
    }

    void stallKeepsEveryMessageWhole_data()
    {
        QTest::addColumn<qint64>("size");
        // What the system took of the message, then what it still holds; -1 stands for a count
        // that cannot be had. The outcome hangs on whether a byte may have gone out, since a
        // message is either sent whole or taken back whole.
        QTest::addColumn<qint64>("handed");
        QTest::addColumn<qint64>("queued");
        QTest::addColumn<Stall>("outcome");
        // A UART or a USB adapter: TIOCOUTQ tells what has not gone out yet.
        QTest::newRow("port: the system took none") << 129ll << 0ll << 0ll << Stall::Withdrawn;
        // 64 taken and 64 queued: none has left, so the whole message can be withdrawn.
        QTest::newRow("port: all it took still queued")
            << 129ll << 64ll << 64ll << Stall::Withdrawn;
        // 64 less 63 is one byte gone, so the rest has to follow it.
        QTest::newRow("port: one byte on the line") << 129ll << 64ll << 63ll << Stall::Kept;
        QTest::newRow("port: all on the line, the rest with Qt")
            << 129ll << 64ll << 0ll << Stall::Kept;
        // Windows: cbOutQue counts what the driver holds of the one pending write.
        QTest::newRow("Windows: all still queued") << 129ll << -1ll << 129ll << Stall::Withdrawn;
        // 100 of 129 left means that 29 have gone, although the number handed over is not known.
        QTest::newRow("Windows: begun") << 129ll << -1ll << 100ll << Stall::Kept;
        QTest::newRow("Windows: nothing counted") << 129ll << -1ll << -1ll << Stall::Unknown;
        // A pty shows no queue; what it took is on its way to the reader.
        QTest::newRow("pty: took none") << 129ll << 0ll << -1ll << Stall::Withdrawn;
        // Without a queue to look at, the 96 bytes taken count as sent.
        QTest::newRow("pty: took part") << 129ll << 96ll << -1ll << Stall::Kept;
    }
    void stallKeepsEveryMessageWhole()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, handed);
        QFETCH(qint64, queued);
        QFETCH(Stall, outcome);
        QCOMPARE(afterStall({size, handed, queued}), outcome);
        // The sentence about earlier sends is added only when there were some, whatever the
        // outcome.
        QVERIFY(!stallReport(outcome, 0).contains("sends before it"));
        QVERIFY(stallReport(outcome, 3)
                    .endsWith(" The 3 sends before it went to a port that shows no "
                              "queue, such as a pseudo-terminal: they may not have "
                              "reached the device yet."));
    }

    // Qt 6.5 and later flush both directions as they open a port, so the link takes back
    // nothing by reopening it: a reopen would lose what the pty holds.
    void stallOnAFullPtyCutsNoMessageAndLosesNoneSent()
    {
        PtyDevice device;
        takeOpenedPaths();
        checkStallLosesNothingSent(device, device.slavePath(), [&] {
            QCOMPARE(takeOpenedPaths().count(device.slavePath()), 1); // the link's open alone
        });
    }

    void drainWaitsForTheQueueToEmpty()
    {
        // The readings in turn. value() gives 0 past the end, so a wait that asks too often would
        // finish and be caught by the count.
        QList<qint64> queue{300, 120, 1, 0, 0};
        qsizetype asked = 0;
        const auto emptying = [&] {
            return QueueReading{queue.value(asked++), {}};
        };
        QVERIFY(waitForEmptyQueue(emptying, QDeadlineTimer(1s)).sent());
        // 300, 120, 1 and the first 0 make four: one empty reading is enough.
        QCOMPARE(asked, 4);
    }

    void drainGivesUpAtTheDeadline()
    {
        QElapsedTimer clock;
        clock.start();
        const auto stuck = [] {
            return QueueReading{9, {}};
        };
        const QueueWait wait = waitForEmptyQueue(stuck, QDeadlineTimer(200ms));
        // Checks that the wait was not cut short; 5 ms are left for the rounding of timer and
        // clock.
        QVERIFY2(clock.elapsed() >= 195, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(wait.outcome, QueueWait::Outcome::Deadline); // not a failure of the system
    }

    void drainReportsTheSystemsFailure()
    {
        const auto failing = [] {
            return QueueReading{-1, "Input/output error"};
        };
        const QueueWait wait = waitForEmptyQueue(failing, QDeadlineTimer(1s));
        QCOMPARE(wait.outcome, QueueWait::Outcome::Failed);
        QCOMPARE(wait.reason, QString("Input/output error"));
    }

    void deadlineGrowsWithTheMessage()
    {
        QCOMPARE(wireTime(1).count(), 521); // 10 bits at 19200 baud, rounded up
        // Both values fit one second plus twice the time on the wire, rounded up: 1 byte takes 2 ×
        // 0.521 = 1.04 ms, so 1002; 129 bytes take 2 × 67.19 = 134.4 ms, so 1135.
        QCOMPARE(writeDeadline(1), 1002ms);
        QCOMPARE(writeDeadline(129), 1135ms);
    }
};

// Makes a QCoreApplication, so the tests need no display; since it exists, PtyDevice's reads go on
// handling events while they wait.
QTEST_GUILESS_MAIN(TestBlockSerial)
#include "tst_blockserial.moc"
