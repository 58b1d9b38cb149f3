// rs232-send's arguments read into one request, or a usage error, without a process.
#include "SendCommand.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// The request in one line: "KIND port=P messages=HEX|HEX play=FILE every=MS loop count=N
// all dry", or "usage: TEXT".
QString shown(const SendCommand &command)
{
    static const char *const kinds[] = {"help", "version", "list", "send", "play"};
    if (command.kind == SendCommand::UsageError)
        return QStringLiteral("usage: ") + command.text;
    QStringList parts{QString::fromLatin1(kinds[command.kind])};
    if (command.port)
        parts << QStringLiteral("port=") + *command.port;
    QStringList messages;
    for (const SentMessage &message : command.messages)
        messages << QString::fromLatin1(message.built.bytes.toHex(' '));
    if (!messages.isEmpty())
        parts << QStringLiteral("messages=") + messages.join('|');
    if (!command.journal.isEmpty())
        parts << QStringLiteral("journal=") + command.journal;
    if (command.kind == SendCommand::Play) {
        const PlayRequest &play = command.play;
        parts << QStringLiteral("play=") + play.file;
        if (play.series.every)
            parts << QStringLiteral("every=") +
                         QString::number(play.series.every->count() / 1000.0, 'g', 12);
        if (play.play.loop)
            parts << QStringLiteral("loop");
        if (play.play.count)
            parts << QStringLiteral("count=%1").arg(*play.play.count);
        if (play.series.allChannels)
            parts << QStringLiteral("all");
        if (play.dryRun)
            parts << QStringLiteral("dry");
    }
    return parts.join(' ');
}

} // namespace

class TestSendCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOneRequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("request");
        QTest::newRow("values") << QStringList{"--port", "ttyUSB0", "U2=12.5", "I3= -3.5"}
                                << "send port=ttyUSB0 messages=01 31 32 2e 35|06 20 2d 33 2e 35";
        QTest::newRow("send all") << QStringList{"--all", "U2=5", "U1=12"}
                                  << "send messages=00 31 32 35";
        QTest::newRow("clear") << QStringList{"--clear"} << "send messages=11";
        QTest::newRow("list") << QStringList{"--list"} << "list";
        QTest::newRow("play, every option")
            << QStringList{"--play", "a.csv", "--every",   "1.5s",   "--loop", "--count",
                           "7",      "--all", "--dry-run", "--port", "COM3"}
            << "play port=COM3 play=a.csv every=1500 loop count=7 all dry";
        QTest::newRow("play standard input") << QStringList{"--play", "-"} << "play play=-";
        QTest::newRow("a control character echoed escaped")
            << QStringList{"\x1b]0;HACKED\x07=1"}
            << "usage: \"\\x1b]0;HACKED\\x07\" is no channel; the channels are U1-U4, I1-I4, "
               "T1-T4 and H1-H4.";
        QTest::newRow("no value") << QStringList{"U1\x01"}
                                  << "usage: \"U1\\x01\" is not CHANNEL=VALUE.";
        QTest::newRow("nothing") << QStringList{}
                                 << "usage: Nothing to send: give CHANNEL=VALUE, --all or --clear.";
        QTest::newRow("all and clear")
            << QStringList{"--all", "--clear"} << "usage: --all and --clear exclude each other.";
        QTest::newRow("play and clear") << QStringList{"--play", "a", "--clear"}
                                        << "usage: --play and --clear exclude each other.";
        QTest::newRow("play and values")
            << QStringList{"--play", "a", "U1=1"}
            << "usage: --play takes its values from the file; give no CHANNEL=VALUE.";
        QTest::newRow("every without play")
            << QStringList{"--every", "1s", "U1=1"} << "usage: --every goes with --play.";
        QTest::newRow("dry run without play")
            << QStringList{"--dry-run", "--clear"} << "usage: --dry-run goes with --play.";
        QTest::newRow("list with anything")
            << QStringList{"--list", "--loop"} << "usage: --list sends nothing; give it alone.";
        QTest::newRow("a journal while sending")
            << QStringList{"--journal", "j.csv", "--clear"} << "send messages=11 journal=j.csv";
        QTest::newRow("a journal while playing")
            << QStringList{"--play", "a", "--journal", "-"} << "play journal=- play=a";
        QTest::newRow("an empty journal name, which would keep none")
            << QStringList{"--journal", "", "U1=1"}
            << "usage: --journal takes a file name, or - for standard output.";
        QTest::newRow("list with a journal") << QStringList{"--list", "--journal", "j.csv"}
                                             << "usage: --list sends nothing; give it alone.";
        QTest::newRow("list with a value")
            << QStringList{"--list", "U1=1"} << "usage: --list sends nothing; give it alone.";
        QTest::newRow("every is no duration")
            << QStringList{"--play", "a", "--every", "fast"}
            << "usage: --every takes a duration such as 500ms or 2s, from 1ms to a day.";
        QTest::newRow("every under its bound") << QStringList{"--play", "a", "--every", "0.5ms"}
                                               << "usage: --every 0.5ms is under 1ms, the "
                                                  "shortest interval.";
        QTest::newRow("every over its bound") << QStringList{"--play", "a", "--every", "86401s"}
                                              << "usage: --every 86401s is over a day, the "
                                                 "longest interval.";
        QTest::newRow("every at its bound")
            << QStringList{"--play", "a", "--every", "86400s"} << "play play=a every=86400000";
        QTest::newRow("count from 1") << QStringList{"--play", "a", "--count", "0"}
                                      << "usage: --count takes a whole number from 1 to "
                                         "9223372036854775807.";
        QTest::newRow("count past a long long")
            << QStringList{"--play", "a", "--count", "9223372036854775808"}
            << "usage: --count takes a whole number from 1 to 9223372036854775807.";
        QTest::newRow("an unknown option")
            << QStringList{"--fast"} << "usage: Unknown option 'fast'.";
    }
    void readsOneRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, request);
        QCOMPARE(shown(parseSendCommand(QStringList{"rs232-send"} + arguments)), request);
    }

    // The program prints them itself: Qt's own way opens a message box on Windows.
    void helpAndVersionAreTexts()
    {
        const SendCommand help = parseSendCommand({"rs232-send", "--port", "x", "--help"});
        QCOMPARE(help.kind, SendCommand::Help);
        QVERIFY(help.text.contains("--play <FILE>") && help.text.contains("Exit status:"));
#ifdef Q_OS_WIN
        QVERIFY2(help.text.contains("--port COM3") && help.text.contains("130 a play stopped by "
                                                                         "Ctrl-C"),
                 qPrintable(help.text));
#else
        QVERIFY2(help.text.contains("--port ttyUSB0") && help.text.contains("143"),
                 qPrintable(help.text));
#endif
        const SendCommand version = parseSendCommand({"rs232-send", "--version"});
        QCOMPARE(version.kind, SendCommand::Version);
        QCOMPARE(version.text, QCoreApplication::applicationName() + ' ' +
                                   QCoreApplication::applicationVersion() + '\n');
    }
};

QTEST_GUILESS_MAIN(TestSendCommand)
#include "tst_sendcommand.moc"
