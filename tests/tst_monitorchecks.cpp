// rs232-monitor's checks of what it is given: the sender's line settings and its own --gap.
#include "LineCheck.h"
#include "MonitorOptions.h"

#include <QProcess>
#include <QTest>

#include <termios.h>

namespace {

// A raw line, 8N1 without flow control, as the device has it; the speed is the row's.
termios deviceLineSettings()
{
    // Zeroed first, because cfmakeraw changes only some of the fields; the rest would otherwise
    // hold whatever was on the stack, and a row could fail by chance.
    termios settings{};
    ::cfmakeraw(&settings);
    return settings;
}

MonitorOptions withGap(const QString &gap)
{
    // The first entry takes the place of the program's name in an argument list, so the option
    // starts at the second, as on a real command line.
    return parseMonitorOptions({QStringLiteral("rs232-monitor"), QStringLiteral("--gap"), gap});
}

} // namespace

class TestMonitorChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each setting that differs from the device's is named on its own. A row gives the speed
    // and the flags it sets on the device's line; a data size among them replaces CS8.
    void namesEachWayALineDiffers_data()
    {
        // Qt Test matches a row's values to the columns by type, hence the uint casts and the 0u
        // in the rows.
        QTest::addColumn<uint>("speed");
        QTest::addColumn<uint>("cflag");
        QTest::addColumn<uint>("iflag");
        QTest::addColumn<uint>("oflag");
        QTest::addColumn<uint>("lflag");
        QTest::addColumn<QStringList>("differences");
        const QString notRaw = QStringLiteral("not raw (line editing or echo on)");
        QTest::newRow("the device's line") << uint(B19200) << 0u << 0u << 0u << 0u << QStringList();
        QTest::newRow("a faster baud")
            << uint(B115200) << 0u << 0u << 0u << 0u << QStringList{"115200 baud"};
        QTest::newRow("a slower baud")
            << uint(B9600) << 0u << 0u << 0u << 0u << QStringList{"9600 baud"};
        // B50 is a valid termios speed, yet the text expected for it gives no number.
        QTest::newRow("an unusual baud")
            << uint(B50) << 0u << 0u << 0u << 0u << QStringList{"an unusual baud rate"};
        QTest::newRow("7 data bits")
            << uint(B19200) << uint(CS7) << 0u << 0u << 0u << QStringList{"fewer than 8 data bits"};
        QTest::newRow("parity") << uint(B19200) << uint(PARENB) << 0u << 0u << 0u
                                << QStringList{"parity on"};
        QTest::newRow("two stop bits")
            << uint(B19200) << uint(CSTOPB) << 0u << 0u << 0u << QStringList{"2 stop bits"};
        QTest::newRow("RTS/CTS") << uint(B19200) << uint(CRTSCTS) << 0u << 0u << 0u
                                 << QStringList{"RTS/CTS flow control"};
        QTest::newRow("XON/XOFF on output")
            << uint(B19200) << 0u << uint(IXON) << 0u << 0u << QStringList{"XON/XOFF flow control"};
        // IXON and IXOFF are separate flags, but either one alone must give the same single text.
        QTest::newRow("XON/XOFF on input") << uint(B19200) << 0u << uint(IXOFF) << 0u << 0u
                                           << QStringList{"XON/XOFF flow control"};
        QTest::newRow("output processing")
            << uint(B19200) << 0u << 0u << uint(OPOST) << 0u
            << QStringList{"output processing on (bytes such as LF may be changed)"};
        QTest::newRow("echo without line editing")
            << uint(B19200) << 0u << 0u << 0u << uint(ECHO) << QStringList{notRaw};
        QTest::newRow("line editing without echo")
            << uint(B19200) << 0u << 0u << 0u << uint(ICANON) << QStringList{notRaw};
        // The lists are compared in order, so the speed has to come before the stop bits.
        QTest::newRow("two at once") << uint(B115200) << uint(CSTOPB) << 0u << 0u << 0u
                                     << QStringList{"115200 baud", "2 stop bits"};
    }
    void namesEachWayALineDiffers()
    {
        QFETCH(uint, speed);
        QFETCH(uint, cflag);
        QFETCH(uint, iflag);
        QFETCH(uint, oflag);
        QFETCH(uint, lflag);
        termios settings = deviceLineSettings();
        ::cfsetspeed(&settings, speed);
        // The data size is a field of several bits, not a flag. On Linux CS7 is 0x20 and CS8 is
        // 0x30, so CS7 ORed onto CS8 would still read as CS8. The field is cleared first, and only
        // for a row that brings a size.
        if (cflag & CSIZE)
            settings.c_cflag &= ~tcflag_t(CSIZE);
        // ORed in, not assigned: c_cflag already holds CS8 and, on Linux, the bits of the speed
        // set above.
        settings.c_cflag |= cflag;
        settings.c_iflag |= iflag;
        settings.c_oflag |= oflag;
        settings.c_lflag |= lflag;
        QTEST(lineDifferences(settings), "differences");
    }

    // From one character's time on the line to just below a sender's pause between messages.
    void takesAGapWithinItsBounds_data()
    {
        QTest::addColumn<QString>("gap");
        QTest::addColumn<int>("ms"); // 0: refused
        // A refused gap can be marked by 0 in the ms column because 0 is itself out of bounds.
        QTest::newRow("none") << "0" << 0;
        QTest::newRow("the shortest") << "1" << 1;
        // 49 is the last value taken and 50 the first refused, so this row and the next pin the
        // upper bound from both sides.
        QTest::newRow("the longest") << "49" << 49;
        QTest::newRow("a sender's pause") << "50" << 0;
        QTest::newRow("negative") << "-1" << 0;
        // Refused as a whole, not cut down to 1.
        QTest::newRow("a fraction") << "1.5" << 0;
        QTest::newRow("not a number") << "x" << 0;
    }
    void takesAGapWithinItsBounds()
    {
        QFETCH(QString, gap);
        QFETCH(int, ms);
        const MonitorOptions options = withGap(gap);
        // A refused gap is checked by the kind and the full text, the same for each such row; an
        // accepted one by the parsed value.
        if (ms == 0) {
            QCOMPARE(options.kind, MonitorOptions::UsageError);
            QCOMPARE(options.text, QString("--gap takes a whole number of ms, 1 to 49, below the "
                                           "50 ms pause a sender leaves between messages."));
        } else {
            QCOMPARE(options.kind, MonitorOptions::Listen);
            QCOMPARE(options.gap, std::chrono::milliseconds(ms));
        }
    }

    // The program itself: a gap out of bounds on either side is a usage error, and nothing
    // is made.
    void refusesAGapOutOfBoundsWithStatus2_data()
    {
        QTest::addColumn<QString>("gap");
        QTest::newRow("below") << "0";
        QTest::newRow("above") << "50";
    }
    void refusesAGapOutOfBoundsWithStatus2()
    {
        QFETCH(QString, gap);
        QProcess monitor;
        // RS232_MONITOR is a macro that must expand to a string literal, the program to start.
        monitor.start(QStringLiteral(RS232_MONITOR), {"--gap", gap});
        // Also false when the program could not be started, so the checks below run only on a
        // process that has ended.
        QVERIFY(monitor.waitForFinished(30'000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 2);
        QVERIFY(monitor.readAllStandardOutput().isEmpty());
        QVERIFY(monitor.readAllStandardError().contains("--gap takes a whole number of ms"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMonitorChecks)
#include "tst_monitorchecks.moc"
