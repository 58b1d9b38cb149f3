// rs232-send's arguments read into one request, or a usage error, without a process.
#include "SendCommand.h"

#include <QTest>

#include <cstring>

using namespace std::chrono_literals;

namespace {

// The request in one line: "KIND port=P messages=HEX|HEX play=FILE every=MS loop count=N
// all dry", or "usage: TEXT".
QString shown(const SendCommand &command)
{
    // Indexed by the numeric value of command.kind, so the order here must match the first five
    // enumerators. UsageError and PortMissing have no entry and are returned below before the
    // array is read.
    static const char *const kinds[] = {"help", "version", "list", "send", "play"};
    if (command.kind == SendCommand::UsageError)
        return QStringLiteral("usage: ") + command.text;
    // A missing port is a kind of its own, apart from UsageError, and is shown with a fixed text,
    // so the rows expecting it don't depend on the wording in command.text.
    if (command.kind == SendCommand::PortMissing)
        return QStringLiteral("usage: no port");
    QStringList parts{QString::fromLatin1(kinds[command.kind])};
    // Presence is tested, not content: the port appears only when the parser stored one, which is
    // how a dry run without a port shows no "port=" at all.
    if (command.port)
        parts << QStringLiteral("port=") + *command.port;
    // Bytes within a message are separated by spaces and messages by '|', so "01 31|06 32" is two
    // messages and "01 31 06 32" would be one.
    QStringList messages;
    for (const SentMessage &message : command.messages)
        messages << QString::fromLatin1(message.built.bytes.toHex(' '));
    if (!messages.isEmpty())
        parts << QStringLiteral("messages=") + messages.join('|');
    if (!command.journal.isEmpty())
        parts << QStringLiteral("journal=") + command.journal;
    // The play settings are read for a Play only; for any other kind they are left out of the
    // line, even if set.
    if (command.kind == SendCommand::Play) {
        const PlayRequest &play = command.play;
        parts << QStringLiteral("play=") + play.file;
        // The interval counts microseconds and is shown in milliseconds: 1.5s is 1500000, shown as
        // 1500. Twelve significant digits keep 24h as 86400000; the default of six would turn it
        // into exponent notation.
        if (play.series.every)
            parts << QStringLiteral("every=") +
                         QString::number(play.series.every->count() / 1000.0, 'g', 12);
        if (play.play.loop)
            parts << QStringLiteral("loop");
        // An absent count prints nothing, which keeps "no limit given" distinct from any number.
        if (play.play.count)
            parts << QStringLiteral("count=%1").arg(*play.play.count);
        if (play.series.allChannels)
            parts << QStringLiteral("all");
        if (play.dryRun)
            parts << QStringLiteral("dry");
    }
    // Unlike the interval above, this count is already in milliseconds and isn't divided: 2m shows
    // as 120000.
    if (command.reconnect)
        parts << QStringLiteral("reconnect=%1").arg(command.reconnect->count());
    // The parts follow the order of the code above, not that of the arguments, so a row giving
    // --reconnect first still expects it last.
    return parts.join(' ');
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus "_data"; the two
// names must stay in step. A slot without such a partner runs once.
class TestSendCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOneRequest_data()
    {
        // Columns are declared before any row, and their names and types must match the QFETCH
        // calls in the test. The program name is left out here and added there.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("request");
        // Two values give two messages, each a channel byte followed by the value as ASCII text:
        // U2 is 01 and "12.5" is 31 32 2e 35. The 20 in the second message is the space typed
        // before the minus sign.
        QTest::newRow("values") << QStringList{"--port", "ttyUSB0", "U2=12.5", "I3= -3.5"}
                                << "send port=ttyUSB0 messages=01 31 32 2e 35|06 20 2d 33 2e 35";
        // With --all the values share one message and go in channel order, not argument order:
        // U1's "12" (31 32) comes before U2's "5" (35), although U2 was given first.
        QTest::newRow("send all") << QStringList{"--port", "p", "--all", "U2=5", "U1=12"}
                                  << "send port=p messages=00 31 32 35";
        QTest::newRow("clear") << QStringList{"--clear", "--port", "p"}
                               << "send port=p messages=11";
        // A script that forgot --port would write to whichever port the system lists first.
        QTest::newRow("a send needs a port") << QStringList{"--clear"} << "usage: no port";
        QTest::newRow("a play needs a port") << QStringList{"--play", "a"} << "usage: no port";
        QTest::newRow("a journaled send needs a port")
            << QStringList{"--journal", "j.csv", "U1=1"} << "usage: no port";
        // The same play without a port is an error two rows up; --dry-run is what lifts the
        // requirement.
        QTest::newRow("a dry run needs none")
            << QStringList{"--play", "a", "--dry-run"} << "play play=a dry";
        // An empty name is a usage error with its own text, not the missing-port case. The example
        // name in that text differs by platform, so the expected string is assembled around the
        // #ifdef.
        QTest::newRow("an empty port") << QStringList{"--port", "", "--clear"}
                                       << "usage: --port takes the name of a port, such as "
#ifdef Q_OS_WIN
                                          "COM3"
#else
                                          "ttyUSB0"
#endif
                                          "; it is empty.";
        // Spaces alone count as empty, and a port that is given is checked even where none is
        // needed.
        QTest::newRow("a port of spaces, even with a dry run")
            << QStringList{"--port", "  ", "--play", "a", "--dry-run"}
            << "usage: --port takes the name of a port, such as "
#ifdef Q_OS_WIN
               "COM3"
#else
               "ttyUSB0"
#endif
               "; it is empty.";
        QTest::newRow("list") << QStringList{"--list"} << "list";
        // Options are accepted in any order, with --port last here; each one must land in its own
        // field.
        QTest::newRow("play, every option")
            << QStringList{"--play", "a.csv", "--every",   "1.5s",   "--loop", "--count",
                           "7",      "--all", "--dry-run", "--port", "COM3"}
            << "play port=COM3 play=a.csv every=1500 loop count=7 all dry";
        QTest::newRow("play standard input")
            << QStringList{"--port", "p", "--play", "-"} << "play port=p play=-";
        // The bytes 1b and 07 must come back as visible text such as \x1b, since printing them raw
        // would let the terminal act on them. The doubled backslashes in the expected string stand
        // for single ones.
        QTest::newRow("a control character echoed escaped")
            << QStringList{"\x1b]0;HACKED\x07=1"}
            << "usage: \"\\x1b]0;HACKED\\x07\" is no channel; the channels are U1-U4, I1-I4, "
               "T1-T4 and H1-H4.";
        // Without an equals sign the form is reported before any channel is looked up, and the
        // echoed argument is escaped here too.
        QTest::newRow("no value") << QStringList{"U1\x01"}
                                  << "usage: \"U1\\x01\" is not CHANNEL=VALUE.";
        // No port is given either, yet the message is about having nothing to send: this is
        // reported ahead of a missing port. The conflict rows below rely on the same precedence.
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
        // A journal doesn't change what is sent: the message is the same 11 as for a plain
        // --clear.
        QTest::newRow("a journal while sending")
            << QStringList{"--journal", "j.csv", "--clear", "--port", "p"}
            << "send port=p messages=11 journal=j.csv";
        QTest::newRow("a journal while playing")
            << QStringList{"--play", "a", "--journal", "-", "--port", "p"}
            << "play port=p journal=- play=a";
        // Everything else in this request is valid, so the empty name alone must cause the error.
        QTest::newRow("an empty journal name, which would keep none")
            << QStringList{"--journal", "", "U1=1", "--port", "p"}
            << "usage: --journal takes a file name, or - for standard output.";
        QTest::newRow("list with a journal") << QStringList{"--list", "--journal", "j.csv"}
                                             << "usage: --list sends nothing; give it alone.";
        QTest::newRow("list with a value")
            << QStringList{"--list", "U1=1"} << "usage: --list sends nothing; give it alone.";
        QTest::newRow("every is no duration")
            << QStringList{"--play", "a", "--every", "fast"}
            << "usage: --every takes a duration such as 500ms, 2s, 1m30s or 01:30, from 1ms to "
               "24h.";
        // Too short and too long have messages apart from "no duration", and they quote the
        // interval as it was typed.
        QTest::newRow("every under its bound") << QStringList{"--play", "a", "--every", "0.5ms"}
                                               << "usage: --every 0.5ms is under 1ms, the "
                                                  "shortest interval.";
        QTest::newRow("every over its bound") << QStringList{"--play", "a", "--every", "86401s"}
                                              << "usage: --every 86401s is over 24h, the "
                                                 "longest interval.";
        // The upper bound is inclusive: 24 h is 86400 s, or 86400000 ms, while the 86401s above is
        // refused.
        QTest::newRow("every at its bound")
            << QStringList{"--play", "a", "--every", "24h", "--dry-run"}
            << "play play=a every=86400000 dry";
        QTest::newRow("every in minutes and seconds")
            << QStringList{"--play", "a", "--every", "1m30s", "--dry-run"}
            << "play play=a every=90000 dry";
        QTest::newRow("every as a clock time")
            << QStringList{"--play", "a", "--every", "00:00:01.5", "--dry-run"}
            << "play play=a every=1500 dry";
        QTest::newRow("reconnect in minutes")
            << QStringList{"--reconnect", "2m", "--play", "a", "--dry-run"}
            << "play play=a dry reconnect=120000";
        QTest::newRow("reconnect is no duration")
            << QStringList{"--reconnect", "soon", "--clear", "--port", "p"}
            << "usage: --reconnect takes a duration such as 30s, 2m or 500ms, from 1ms to 24h.";
        QTest::newRow("count from 1") << QStringList{"--play", "a", "--count", "0"}
                                      << "usage: --count takes a whole number from 1 to "
                                         "9223372036854775807.";
        // One more than the largest signed 64-bit number. It must be refused with the same text as
        // 0, not wrapped or clamped into a valid count.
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
        // The parser expects the program name as the first argument, so it is put in front.
        // Comparing one string checks all the shown fields at once, including that no unexpected
        // one appears.
        QCOMPARE(shown(parseSendCommand(QStringList{"rs232-send"} + arguments)), request);
    }

    // What --every and --reconnect take, and how the program prints a duration back: the
    // same way, so that what it prints is what it takes.
    void readsAndPrintsDurations_data()
    {
        QTest::addColumn<QString>("text");
        // Values are in microseconds, so fractions of a millisecond stay whole numbers: 1.25ms is
        // 1250.
        QTest::addColumn<qlonglong>("micros"); // -1: no duration; -2: too short; -3: too long
        QTest::addColumn<QString>("printed");  // of `micros`
        QTest::newRow("milliseconds") << "500ms" << 500'000LL << "500ms";
        QTest::newRow("a fraction of a millisecond") << "1.25ms" << 1'250LL << "1.25ms";
        QTest::newRow("seconds") << "2s" << 2'000'000LL << "2s";
        QTest::newRow("a fraction of a second") << "1.5s" << 1'500'000LL << "1.5s";
        QTest::newRow("minutes") << "1m" << 60'000'000LL << "1m";
        QTest::newRow("hours") << "2h" << 7'200'000'000LL << "2h";
        QTest::newRow("a sum") << "1m30s" << 90'000'000LL << "1m30s";
        QTest::newRow("a sum with spaces") << " 1h 30m " << 5'400'000'000LL << "1h30m";
        // 3600 + 60 + 1 seconds and 1 ms make 3661001000. Printing has no separate millisecond
        // part here: the remainder joins the seconds as 1.001s.
        QTest::newRow("every unit") << "1h1m1s1ms" << 3'661'001'000LL << "1h1m1.001s";
        // Zero minutes are printed between hours and seconds, but trailing zero units are dropped,
        // as "24h" and "1h30m" show.
        QTest::newRow("hours and seconds") << "1h5s" << 3'605'000'000LL << "1h0m5s";
        QTest::newRow("mm:ss") << "01:30" << 90'000'000LL << "1m30s";
        // The digits after the point are a decimal fraction, so .25 is 250 ms, not 25.
        QTest::newRow("h:mm:ss.fff") << "1:00:00.25" << 3'600'250'000LL << "1h0m0.25s";
        QTest::newRow("a day, the longest") << "24h" << 86'400'000'000LL << "24h";
        QTest::newRow("a day and a millisecond") << "24h1ms" << -3LL << "";
        QTest::newRow("under a millisecond") << "0.5ms" << -2LL << "";
        // Units must run from larger to smaller, each at most once; this row and the next break
        // one half of that each.
        QTest::newRow("units out of order") << "30s1m" << -1LL << "";
        QTest::newRow("a unit twice") << "1s1s" << -1LL << "";
        QTest::newRow("no unit") << "5" << -1LL << "";
        QTest::newRow("an unknown unit") << "5min" << -1LL << "";
        QTest::newRow("seconds of 60 in a clock time") << "00:60" << -1LL << "";
        // Once hours are given, minutes must stay below 60, just as seconds must in the row above.
        QTest::newRow("minutes of 60 after hours") << "1:60:00" << -1LL << "";
        QTest::newRow("a decimal comma") << "1,5s" << -1LL << "";
        QTest::newRow("nothing") << "" << -1LL << "";
    }
    void readsAndPrintsDurations()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, micros);
        QFETCH(QString, printed);
        const Duration duration = parseDuration(text);
        // Turns the negative markers of the table into the fault expected; any other number means
        // the text must parse.
        const Duration::Fault fault = micros == -1   ? Duration::NotADuration
                                      : micros == -2 ? Duration::TooShort
                                      : micros == -3 ? Duration::TooLong
                                                     : Duration::None;
        // The fault is compared first, because a refused text has no value to check and the test
        // ends there for it.
        QCOMPARE(duration.fault, fault);
        if (fault != Duration::None)
            return;
        QCOMPARE(duration.value.count(), micros);
        QCOMPARE(durationText(duration.value), printed);
        // The printed form may differ from the text read, as "01:30" prints as "1m30s", so it is
        // parsed again to prove that it gives the same duration.
        QCOMPARE(parseDuration(printed).value, duration.value);
    }

    // The program prints them itself: Qt's own way opens a message box on Windows.
    void helpAndVersionAreTexts()
    {
        // --help wins over the rest: this line has a port but nothing to send, which would
        // otherwise be a usage error.
        const SendCommand help = parseSendCommand({"rs232-send", "--port", "x", "--help"});
        QCOMPARE(help.kind, SendCommand::Help);
        QVERIFY(help.text.contains("--play <FILE>") && help.text.contains("Exit status:"));
        // The journal is opened before the port, and only a journal that fails to open ends
        // the run.
        QVERIFY2(help.text.contains("1 the journal or the port could not be opened, or the port "
                                    "could not be written, 2"),
                 qPrintable(help.text));
        // Each example's note starts in the same column, whatever the system's port names.
        const QStringList lines = help.text.split('\n');
        // Gives the column where a note begins, as the length of the first line ending in it minus
        // the note's own length, or -1 if no line ends so.
        const auto noteAt = [&lines](const char *note) {
            for (const QString &line : lines)
                if (line.endsWith(note))
                    return line.size() - qsizetype(std::strlen(note));
            return qsizetype(-1);
        };
        // Needed before the comparisons below: if all the notes were missing, each would give -1
        // and they would compare equal.
        QVERIFY(noteAt("one message per value") > 0);
        QCOMPARE(noteAt("the clear-all byte"), noteAt("one message per value"));
        QCOMPARE(noteAt("a series, a row per step"), noteAt("one message per value"));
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
        // Name and version are read from the application on this side too, so the test holds
        // whatever they are set to. The text carries its own line end.
        QCOMPARE(version.text, QCoreApplication::applicationName() + ' ' +
                                   QCoreApplication::applicationVersion() + '\n');
    }
};

// Supplies main() with a QCoreApplication and no GUI, so the tests run without a display. The moc
// output is included after it because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_GUILESS_MAIN(TestSendCommand)
#include "tst_sendcommand.moc"
