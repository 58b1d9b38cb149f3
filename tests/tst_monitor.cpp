// rs232-monitor fed through its own virtual port, by the link and by the real window.
#include "ErrorBoxCatcher.h"
#include "MessageText.h"
#include "TBlockSerial.h"
#include "Unit1.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
        m_process.kill();
        m_process.waitForFinished();
    }

    QString port() const { return m_port; }
    QProcess &process() { return m_process; }

    // The next line the monitor prints, or an empty text after the deadline.
    QString nextLine(int deadlineMs = 3000)
    {
        const QDeadlineTimer deadline(deadlineMs);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // The next line about a message (skipping the greeting).
    QString nextMessageLine(int deadlineMs = 3000)
    {
        for (QString line = nextLine(deadlineMs); !line.isEmpty(); line = nextLine(deadlineMs)) {
            if (line.contains(" bytes  ") || line.startsWith("warning:"))
                return line;
        }
        return {};
    }

private:
    QProcess m_process;
    QString m_port;
};

// Drops root for nobody, in a child process; an ordinary user stays who they are.
void becomeOrdinaryUser()
{
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(3);
}

} // namespace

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
        QTest::newRow("0x00 short may be either") << QByteArray("\x00"
                                                                "12",
                                                                3)
                                                  << "U1 = \"12\" (or send all)";
        QTest::newRow("0x00 long is send all") << QByteArray("\x00"
                                                             "123456789",
                                                             10)
                                               << "send all: 9 value bytes";
        QTest::newRow("clear all") << QByteArray("\x11") << "clear all";
        QTest::newRow("unknown code") << QByteArray("\x10"
                                                    "1")
                                      << "unknown code 0x10";
        QTest::newRow("escaped bytes") << QByteArray("\x02"
                                                     "a\"\\\n\x7f\xb0")
                                       << "U3 = \"a\\\"\\\\\\x0a\\x7f°\"";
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

    void printsEachMessage()
    {
        MonitorProcess monitor;
        QVERIFY(!monitor.port().isEmpty());
        TBlockSerial link;
        QVERIFY2(link.open(monitor.port()) && link.configure(), qPrintable(link.lastError()));

        QVERIFY(link.writeBytes(QByteArray("\x01"
                                           "12.5",
                                           5)));
        QString line = monitor.nextMessageLine();
        QVERIFY2(line.contains(QRegularExpression(
                     R"(^\d\d:\d\d:\d\d\.\d{3} +5 bytes  01 31 32 2e 35  U2 = "12\.5"$)")),
                 qPrintable(line));

        QVERIFY(link.writeBytes(QByteArray("\x00"
                                           "12"
                                           "5"
                                           "1234567",
                                           11)));
        line = monitor.nextMessageLine();
        QVERIFY2(line.endsWith("send all: 10 value bytes"), qPrintable(line));

        QVERIFY(link.writeByte(0x11));
        line = monitor.nextMessageLine();
        QVERIFY2(line.endsWith("1 bytes  11  clear all"), qPrintable(line));
    }

    void idleGapsSplitMessages()
    {
        MonitorProcess monitor({"--gap", "40"});
        TBlockSerial link;
        QVERIFY(link.open(monitor.port()) && link.configure());
        QVERIFY(link.writeBytes("\x01"
                                "1"));
        QTest::qWait(150);
        QVERIFY(link.writeBytes("\x02"
                                "2"));
        QVERIFY2(monitor.nextMessageLine().endsWith("U2 = \"1\""), "first message");
        QVERIFY2(monitor.nextMessageLine().endsWith("U3 = \"2\""), "second message");
        // Within the gap, bytes belong to one message: the protocol marks no boundary.
        QVERIFY(link.writeBytes("\x01"
                                "1"));
        QVERIFY(link.writeBytes("\x02"
                                "2"));
        const QString joined = monitor.nextMessageLine();
        QVERIFY2(joined.contains("4 bytes  01 31 02 32"), qPrintable(joined));
    }

    void warnsAboutAWrongLine()
    {
        MonitorProcess monitor;
        TBlockSerial link;
        LineSettings slow = deviceLine;
        slow.baudRate = 9600;
        QVERIFY(link.open(monitor.port()) && link.configure(slow));
        QVERIFY(link.writeByte(0x11));
        const QString warning = monitor.nextMessageLine();
        QVERIFY2(warning.startsWith("warning:") && warning.contains("9600 baud"),
                 qPrintable(warning));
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
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), monitor.port());
        ::kill(static_cast<pid_t>(monitor.process().processId()), signal);
        QVERIFY(monitor.process().waitForFinished(3000));
        QCOMPARE(monitor.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.process().exitCode(), 0);
        QVERIFY(QString::fromUtf8(monitor.process().readAll()).contains(said));
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }

    void aKilledSenderDoesNotBlockTheNext()
    {
        MonitorProcess monitor;
        // Root passes a tty's exclusive flag, so the senders run as an ordinary user.
        if (::geteuid() == 0)
            QVERIFY(QFile::setPermissions(monitor.port(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther));
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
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
        QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(answer, 'y');
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);

        QProcess next;
        next.setChildProcessModifier(becomeOrdinaryUser);
        next.start(QStringLiteral(RS232_SEND), {"--port", monitor.port(), "--clear"});
        QVERIFY(next.waitForFinished(10'000));
        QVERIFY2(next.exitCode() == 0, next.readAllStandardError().constData());
        QVERIFY(monitor.nextMessageLine().endsWith("clear all"));
    }

    void windowToMonitorEndToEnd()
    {
        MonitorProcess monitor;
        ErrorBoxCatcher errors;
        TForm1 window([] { return std::string(); });
        window.show();
        QTest::keyClicks(window.port->lineEdit(), monitor.port());
        QTest::mouseClick(window.OpenRS, Qt::LeftButton);
        QTest::keyClicks(window.Edit[1], "12.5");
        QTest::mouseClick(window.Button[1], Qt::LeftButton);
        const QString line = monitor.nextMessageLine();
        QVERIFY2(line.endsWith("U2 = \"12.5\""), qPrintable(line));
        QVERIFY(errors.boxes().isEmpty());
    }
};

QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
