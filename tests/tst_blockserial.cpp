#include "OpenWatch.h"
#include "OutputQueue.h"
#include "PtyDevice.h"
#include "TBlockSerial.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::chrono::microseconds cpuTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval &t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

enum class PtyAccess
{
    Denied,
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
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0) {
            // nobody: neither owner nor in the tty group of the pty
            if (access == PtyAccess::Granted)
                ::chmod(path.constData(), 0666);
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        } else if (access == PtyAccess::Denied) {
            ::chmod(path.constData(), 0);
        }
        const QByteArray answer = probe().toUtf8();
        [[maybe_unused]] auto written = ::write(pipeFds[1], answer.constData(), answer.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray answer;
    char buffer[1024];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child failed with status %1").arg(status);
    return QString::fromUtf8(answer);
}

} // namespace

class TestBlockSerial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAtTheDeviceLineSettings()
    {
        PtyDevice device;
        TBlockSerial link;
        QVERIFY2(link.open(device.slavePath()), qPrintable(link.lastError()));
        QVERIFY2(link.configure(), qPrintable(link.lastError()));

        const termios line = device.lineSettings();
        QCOMPARE(cfgetospeed(&line), speed_t(B19200));
        QCOMPARE(cfgetispeed(&line), speed_t(B19200));
        QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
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

        QVERIFY2(link.writeBytes(QByteArray("\x01"
                                            "12.5",
                                            5)),
                 qPrintable(link.lastError()));
        QCOMPARE(device.expectExactly(QByteArray("\x01"
                                                 "12.5",
                                                 5)),
                 QString());
        QVERIFY(link.writeByte(0x11));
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
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty name") << ""
                                    << "No port name is given";
        QTest::newRow("missing path") << "/dev/rs232-tester-no-such-port"
                                      << "there is no such port";
        QTest::newRow("bare name means /dev")
            << "rs232-tester-no-such-port"
            << "(/dev/rs232-tester-no-such-port): there is no such port";
        QTest::newRow("a directory") << "/tmp"
                                     << "is not a serial port";
    }
    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        TBlockSerial link;
        QVERIFY(!link.open(name));
        QVERIFY(!link.isOpen());
        QVERIFY2(link.lastError().contains(reason), qPrintable(link.lastError()));
        if (!name.isEmpty())
            QVERIFY2(link.lastError().contains(name), qPrintable(link.lastError()));
        QVERIFY(!link.writeBytes("x"));
    }

    void regularFileIsLeftUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("not-a-port");
        const QByteArray content = "keep me\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QDateTime modified = QFileInfo(path).lastModified();
        TBlockSerial link;
        QVERIFY(!link.open(path));
        QVERIFY2(link.lastError().contains("is not a serial port"), qPrintable(link.lastError()));
        QVERIFY(!link.writeBytes("overwrite"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }

    void devicesThatAreNoPortsAreNeverOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("/dev/null") << "/dev/null";
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("a bare name under /dev") << "null";
    }
    void devicesThatAreNoPortsAreNeverOpened()
    {
        QFETCH(QString, name);
        TBlockSerial link;
        takeOpenedPaths();
        QVERIFY(!link.open(name));
        const QStringList opened = takeOpenedPaths();
        QVERIFY2(link.lastError().contains(name) &&
                     link.lastError().contains("is not a serial port"),
                 qPrintable(link.lastError()));
        QVERIFY2(!opened.join(' ').contains("/dev/"), qPrintable(opened.join(' ')));

        // The watch does see the opens that Qt makes.
        PtyDevice device;
        QVERIFY(link.open(device.slavePath()));
        QVERIFY2(takeOpenedPaths().contains(device.slavePath()), "the open watch is blind");
    }

    void twoNamesOfOneDeviceCannotBothBeOpen()
    {
        PtyDevice device;
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(),
                              QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther);
        const QString byId = dir.filePath("usb-FTDI_FT232R-if00-port0");
        QVERIFY(QFile::link(device.slavePath(), byId));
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
        QVERIFY2(second.lastError().contains("in use by another program"),
                 qPrintable(second.lastError()));
        QVERIFY2(second.lastError().contains(device.slavePath()), qPrintable(second.lastError()));
        // The first holder is not disturbed.
        QVERIFY(first.writeBytes("ok"));
        QCOMPARE(device.expectExactly("ok"), QString());
    }

    void releaseFreesThePortForTheNextOpen()
    {
        PtyDevice device;
        for (int round = 0; round < 3; ++round) {
            TBlockSerial link;
            QVERIFY2(link.open(device.slavePath()), qPrintable(link.lastError()));
            QVERIFY(link.configure());
            QVERIFY(link.writeByte(char('0' + round)));
            QCOMPARE(device.expectExactly(QByteArray(1, char('0' + round))), QString());
        }
    }

    void permissionDeniedNamesTheGroup()
    {
        PtyDevice device;
        const QString error = asUnprivilegedUser(device, [&] {
            TBlockSerial link;
            return link.open(device.slavePath()) ? QStringLiteral("opened") : link.lastError();
        });
        QVERIFY2(error.contains("permission denied") && error.contains("group"), qPrintable(error));
        QVERIFY2(error.contains(device.slavePath()), qPrintable(error));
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
        QCOMPARE(link.lastError(), "Cannot write to port " + device.slavePath() +
                                       ": the device is gone (unplugged or switched off).");

        const auto cpuBefore = cpuTime();
        QTest::qWait(500);
        const auto cpuUsed = cpuTime() - cpuBefore;
        QVERIFY2(cpuUsed < 100ms,
                 qPrintable(QString("%1 us of CPU in 500 ms idle").arg(cpuUsed.count())));
        QVERIFY(!link.writeByte(0x11)); // still fails, still reports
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
        std::thread unplug([&device] {
            std::this_thread::sleep_for(200ms);
            device.hangUp();
        });
        const bool written = link.writeBytes(QByteArray("\x01"
                                                        "12.5",
                                                        5));
        unplug.join();
        QVERIFY(!written);
        QCOMPARE(link.lastError(), "Cannot write to port " + device.slavePath() +
                                       ": the device is gone (unplugged or switched off).");
    }

    void stalledDeviceTimesOutAndNothingStaleArrivesLater()
    {
        PtyDevice device;
        TBlockSerial link;
        QVERIFY(link.open(device.slavePath()) && link.configure());
        device.stopReading();

        const QByteArray message("\x01"
                                 "12.5",
                                 5);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!link.writeBytes(message));
        const auto limit = writeDeadline(message.size());
        QVERIFY2(clock.elapsed() >= limit.count() - 50,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(clock.elapsed() <= limit.count() + 500,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(link.lastError().contains("took no data"), qPrintable(link.lastError()));

        device.resumeReading();
        QCOMPARE(device.readFor(300ms), QByteArray());
        QVERIFY2(link.writeBytes("\x11"), qPrintable(link.lastError()));
        QCOMPARE(device.expectExactly("\x11"), QString());
    }

    void drainWaitsForTheQueueToEmpty()
    {
        QList<qint64> queue{300, 120, 1, 0, 0};
        qsizetype asked = 0;
        QString reason;
        QVERIFY(waitForEmptyQueue([&](QString *) { return queue.value(asked++); },
                                  QDeadlineTimer(1s), &reason));
        QCOMPARE(asked, 4);
    }

    void drainGivesUpAtTheDeadline()
    {
        QElapsedTimer clock;
        clock.start();
        QString reason = "stale";
        QVERIFY(!waitForEmptyQueue([](QString *) { return qint64(9); }, QDeadlineTimer(200ms),
                                   &reason));
        QVERIFY2(clock.elapsed() >= 195, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(reason, QString()); // a timeout, not a failure of the system
    }

    void drainReportsTheSystemsFailure()
    {
        QString reason;
        QVERIFY(!waitForEmptyQueue(
            [](QString *failure) {
                *failure = "Input/output error";
                return qint64(-1);
            },
            QDeadlineTimer(1s), &reason));
        QCOMPARE(reason, QString("Input/output error"));
    }

    void deadlineGrowsWithTheMessage()
    {
        QCOMPARE(wireTime(1).count(), 521); // 10 bits at 19200 baud, rounded up
        QCOMPARE(writeDeadline(1), 1002ms);
        QCOMPARE(writeDeadline(129), 1135ms);
    }
};

QTEST_GUILESS_MAIN(TestBlockSerial)
#include "tst_blockserial.moc"
