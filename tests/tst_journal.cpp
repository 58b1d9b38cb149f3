// The journal: its rows as text, what it reads of a file it goes on in, and the writer, with a
// clock the test moves.
#include "Journal.h"
#include "JournalColumns.h"
#include "JournalFiles.h"
#include "JournalFormat.h"
#include "JournalHistory.h"
#include "SmallDisk.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using std::chrono::milliseconds;
using namespace std::chrono_literals;

namespace {

// The 21 columns of a journal: t, time and message, a cell for each of the 16 channels, then bytes
// and outcome. Inside TestJournal the slot named header() hides this constant, so the tests write
// ::header.
const QByteArray header = "t,time,message,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,"
                          "bytes,outcome\n";

// The offset in the text stays with the result, so a row made from it is expected to show the same
// offset, such as -03:30, and not one converted to local time.
QDateTime at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

// Sixteen values in channel order, with the channel's number put in for the placeholder: "%1"
// gives "1" up to "16". Different values show a cell that landed in the wrong column.
QStringList sixteen(const QString &text)
{
    QStringList values;
    for (int k = 1; k <= 16; ++k)
        values << text.arg(k);
    return values;
}

// A clock that moves only when the test says so.
struct TestClock
{
    // It does not start at 0, so a first row with t 0.000 shows that t is counted from that row
    // and is not the raw reading of the clock.
    std::chrono::microseconds steady{5000ms};
    QDateTime now = at("2026-12-24T08:45:00.000+01:00");

    // Moves both clocks together. A test that wants them to disagree, as when the wall clock is
    // put back, changes `now` by itself afterwards.
    void advance(std::chrono::microseconds by)
    {
        // The steady clock keeps the microseconds, while the wall clock gets whole milliseconds,
        // the rest cut off: 67'187us adds 67.187 ms to `steady` but 67 ms to `now`. Expected times
        // must allow for what is lost at each call.
        steady += by;
        now = now.addMSecs(std::chrono::duration_cast<milliseconds>(by).count());
    }
    // The two functions read this object through `this`, so it must outlive the journal that holds
    // them and must stay where it is. The tests declare the clock before the journal, which
    // destroys it after.
    JournalClock clock()
    {
        return {[this] { return steady; },
                [this] {
                    return now;
                }};
    }
};

// The journal at `path`, or none, with the reason in the test's log.
std::unique_ptr<Journal> journalAt(const QString &path, JournalClock clock = systemJournalClock())
{
    // A null result is the sign of failure for the callers, which check it with QVERIFY. The
    // reason would be lost with `opened`, so it is logged here.
    MadeObject<Journal> opened = Journal::open(path, std::move(clock));
    if (!opened.made)
        qWarning("%s", qPrintable(opened.error));
    // `made` is a member of a local, not a local itself, so it would not be moved without
    // std::move, and a unique_ptr cannot be copied.
    return std::move(opened.made);
}

// This process may write files up to `bytes` long while it lasts; a write past that fails
// (EFBIG) instead of ending the process.
class FileSizeLimit
{
public:
    // The signal is ignored in the initialiser, before the body lowers the limit, so there is no
    // moment in which a long write could end the process. The limit counts for the whole process,
    // not just for the journal's file.
    explicit FileSizeLimit(qint64 bytes)
        : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limited = m_before;
        // The soft limit alone is lowered. The hard one stays as it was, because an ordinary
        // process could not raise it again in the destructor.
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The reverse of the constructor's order: the limit goes back up first, then the signal gets
    // its old handler. The other way round, a write between the two steps could still end the
    // process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    // A copy would put the limit and the handler back a second time, at the end of its own life,
    // perhaps while another limit is in force.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int);
};

// Writes `path` until the disk it is on is full.
bool fillUp(const QString &path)
{
    // Returns true just when the writing ended for lack of space. A file that cannot be opened, or
    // a write that fails for another reason, gives false, so a test does not take such a disk for
    // a full one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    ssize_t done = 0;
    // A short write counts as progress and the loop goes on, so the last bytes of space are used
    // too, until a write takes nothing.
    while ((done = ::write(fd, block.constData(), static_cast<std::size_t>(block.size()))) > 0) {
    }
    // errno is read before close(), which may change it.
    const bool full = done < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace

// The tests go from text to files: first the rows and message names in both directions, then the
// reading of an earlier journal from a buffer, then the writer on files in temporary folders, a
// small disk and a pipe. A slot ending in _data fills the table for the slot of the same name,
// which runs once per row. Expected rows are written out in full where the format matters;
// elsewhere journalRows picks cells by the index of the first column and a count, leaving out the
// header.
class TestJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void header() { QCOMPARE(journalHeader(), ::header); }

    // The table fixes the whole text of a row. In the bytes cell a channel's code is its number
    // less one, in hex: U2 gives 01 and H4 gives 0f. U1 and Send all both begin with 00, so the
    // message cell is what tells them apart.
    void rows_data()
    {
        QTest::addColumn<int>("tMs");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("U2 12.5, sent")
            << 0 << "2026-12-24T08:45:01.123+01:00" << int(MessageKind::Channel) << 2
            << QStringList{"12.5"} << ""
            << QByteArray("0.000,2026-12-24T08:45:01.123+01:00,U2,,12.5,,,,,,,,,,,,,,,"
                          "01 31 32 2e 35,sent\n");
        QTest::newRow("an empty box is the code alone")
            << 61005 << "2026-12-24T08:46:02.128+00:00" << int(MessageKind::Channel) << 16
            << QStringList{""} << ""
            << QByteArray("61.005,2026-12-24T08:46:02.128+00:00,H4,,,,,,,,,,,,,,,,,0f,sent\n");
        // The values run together behind the code with nothing between them, so 10 and 11 become
        // 31 30 31 31. The bytes alone do not show where a value ends; the cells do.
        QTest::newRow("send all, each value in its channel's cell")
            << 1500 << "2026-06-01T00:00:00.000-03:30" << int(MessageKind::AllChannels) << 0
            << sixteen("%1") << ""
            << QByteArray("1.500,2026-06-01T00:00:00.000-03:30,Send all,1,2,3,4,5,6,7,8,9,10,"
                          "11,12,13,14,15,16,00 31 32 33 34 35 36 37 38 39 31 30 31 31 31 32 31 "
                          "33 31 34 31 35 31 36,sent\n");
        QTest::newRow("clear all fills no value")
            << 2000 << "2026-12-24T08:45:02.000+01:00" << int(MessageKind::ClearAll) << 0
            << QStringList{} << ""
            << QByteArray("2.000,2026-12-24T08:45:02.000+01:00,Clear all,,,,,,,,,,,,,,,,,11,"
                          "sent\n");
        // The last value shows two encodings in one row: the H4 cell has µ° in UTF-8, two bytes a
        // character (C2 B5 C2 B0), while the bytes cell shows the one byte a character that goes
        // on the line (b5 b0). The comma and the quotes are escaped in the cells but stand as
        // plain 2c and 22 in the bytes.
        QTest::newRow("quotes, commas and spaces are quoted as RFC 4180 has it, spaces kept")
            << 7 << "2026-12-24T08:45:01.000+01:00" << int(MessageKind::AllChannels) << 0
            << QStringList{"1,5", "say \"x\"", " -3.5", "", "", "", "", "",
                           "",    "",          "",      "", "", "", "", "µ°"}
            << ""
            << QByteArray("0.007,2026-12-24T08:45:01.000+01:00,Send all,\"1,5\",\"say \"\"x\"\"\","
                          " -3.5,,,,,,,,,,,,,\xC2\xB5\xC2\xB0,00 31 2c 35 73 61 79 20 22 78 22 "
                          "20 2d 33 2e 35 b5 b0,sent\n");
        // A failed send still has its value and its bytes in the row; the outcome cell alone tells
        // it from one that was sent.
        QTest::newRow("an error is the outcome, in quotes when it holds a comma")
            << 3000 << "2026-12-24T08:45:03.000+01:00" << int(MessageKind::Channel) << 1
            << QStringList{"7"} << "Cannot write to port /dev/pts/9: Input/output error, gone."
            << QByteArray("3.000,2026-12-24T08:45:03.000+01:00,U1,7,,,,,,,,,,,,,,,,00 37,"
                          "\"Cannot write to port /dev/pts/9: Input/output error, gone.\"\n");
    }
    void rows()
    {
        QFETCH(int, tMs);
        QFETCH(QString, time);
        QFETCH(int, kind);
        QFETCH(int, channel);
        QFETCH(QStringList, values);
        QFETCH(QString, error);
        QFETCH(QByteArray, expected);
        // The message is built by the same functions as a real send, so the bytes cell is tested
        // against what would go on the line. Just the channel case reads values[0]; Clear all has
        // an empty list.
        const SentMessage message =
            kind == int(MessageKind::Channel)       ? channelSend(channel, values[0])
            : kind == int(MessageKind::AllChannels) ? allChannelsSend(values)
                                                    : clearAllSend();
        QVERIFY2(message.built.ok(), qPrintable(message.built.error()));
        // An empty error is written as "sent", any other text as the outcome itself.
        QCOMPARE(journalLine({milliseconds(tMs), at(time), message, error}), expected);
    }

    // messageName and messageNamed must undo each other, or a journal could not be played again.
    // The first and last channel and both whole-device messages go there and back; then a name in
    // other case, a channel past U4 and an empty cell must give nothing.
    void messageCellsNameWhatTheyWrite()
    {
        for (const SentMessage &message : {channelSend(1, ""), channelSend(16, "x"),
                                           allChannelsSend(QStringList(16, "")), clearAllSend()}) {
            const std::optional<NamedMessage> named = messageNamed(messageName(message));
            QVERIFY2(named, qPrintable(messageName(message)));
            QCOMPARE(named->kind, message.kind);
            QCOMPARE(named->channel, message.channel);
        }
        QVERIFY(!messageNamed("send all"));
        QVERIFY(!messageNamed("U5"));
        QVERIFY(!messageNamed(""));
    }

    // faultyChannel says which cell to blame, counted from 1 through U, I, T and H: I1 is 5, T3 is
    // 11, H1 is 13. 0 stands for the message cell, and also for a row without fault.
    void rowsNameTheirMessage_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("values"); // "channel=value", the others empty
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("faultyChannel");

        // The literal is in two parts because a hex escape takes in all hex digits that follow:
        // "\x0112.5" would not be the byte 01 followed by 12.5.
        QTest::newRow("U2 from its own cell") << "U2" << QStringList{"U2=12.5"}
                                              << QByteArray("\x01"
                                                            "12.5")
                                              << "" << 0;
        QTest::newRow("a channel with an empty cell is its code alone")
            << "H4" << QStringList{} << QByteArray("\x0f") << "" << 0;
        // The length is given because the first byte is 0, where a plain C string would end. The
        // four bytes are the code and "125", the values 12 and 5 run together; empty cells add
        // nothing.
        QTest::newRow("Send all of two values, the rest empty")
            << "Send all" << QStringList{"U1=12", "U2=5"}
            << QByteArray("\x00"
                          "125",
                          4)
            << "" << 0;
        QTest::newRow("Clear all") << "Clear all" << QStringList{} << QByteArray("\x11") << "" << 0;
        QTest::newRow("a U2 row with another value")
            << "U2" << QStringList{"U2=1", "T3=2"} << QByteArray()
            << "a U2 row holds U2's value only." << 11;
        QTest::newRow("a Clear all row with a value")
            << "Clear all" << QStringList{"I1=1"} << QByteArray()
            << "a Clear all row holds no value." << 5;
        // Nine bytes where eight are the most. The fault is found when the message is built, yet
        // it is reported at the cell of the channel, H1, as number 13.
        QTest::newRow("a value the line cannot carry, at its cell")
            << "Send all" << QStringList{"H1=123456789"} << QByteArray()
            << "The value of H1 is longer than 8 bytes." << 13;
        QTest::newRow("no such message, at the message cell")
            << "send all" << QStringList{} << QByteArray()
            << "\"send all\" is no message; a message cell names a channel (U1-U4, I1-I4, "
               "T1-T4, H1-H4), Send all or Clear all."
            << 0;
    }
    void rowsNameTheirMessage()
    {
        QFETCH(QString, cell);
        QFETCH(QStringList, values);
        QFETCH(QByteArray, expected);
        QStringList cells(16, QString());
        for (const QString &value : values) {
            // Splits at the first "=": the name in front picks the cell, and all that follows is
            // the value. Channel numbers start at 1 and the list at 0, hence the -1 below.
            const std::optional<Channel> named =
                channelNamed(value.section('=', 0, 0).toStdString());
            QVERIFY(named);
            cells[named->number - 1] = value.section('=', 1);
        }
        const RowMessage row = rowMessage(cell, cells);
        QTEST(row.error, "error");
        QTEST(row.channel, "faultyChannel");
        // Compared for refused rows too: these must carry no bytes, so nothing of them could be
        // sent by mistake.
        QCOMPARE(row.message.built.bytes, expected);
        // A good row must name its message by the very text it was read from; a refused row has no
        // message to name.
        if (row.ok())
            QCOMPARE(messageName(row.message), cell);
    }

    // An empty reason means that the row may be played. That holds for exactly "sent" and for no
    // outcome at all; any other text, even "Sent", is taken for the error of a failed send and
    // repeated in the reason.
    void onlyRowsThatWereSentPlay_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sent") << "sent"
                              << "";
        QTest::newRow("no outcome, as in a series written by hand") << ""
                                                                    << "";
        QTest::newRow("an error") << "No port is open."
                                  << "it was not sent: No port is open.";
        QTest::newRow("Sent is not sent") << "Sent"
                                          << "it was not sent: Sent";
    }
    void onlyRowsThatWereSentPlay()
    {
        QFETCH(QString, outcome);
        QTEST(notSentBecause(outcome), "reason");
    }

    // The names are matched with their case. "t" heads a column of the journal as well, but this
    // lookup does not answer for it.
    void journalColumnsAreKnownByTheirNames()
    {
        QCOMPARE(journalColumnNamed("time"), JournalColumn::Time);
        QCOMPARE(journalColumnNamed("message"), JournalColumn::Message);
        QCOMPARE(journalColumnNamed("bytes"), JournalColumn::Bytes);
        QCOMPARE(journalColumnNamed("outcome"), JournalColumn::Outcome);
        QVERIFY(!journalColumnNamed("Message"));
        QVERIFY(!journalColumnNamed("t"));
    }

    // `start` is the wall-clock time at which t was 0, worked out as the first row's time less its
    // t; `lastT` is in milliseconds. Both are what a later run needs to carry t on, and
    // `endsWithLineBreak` tells it whether a new row would run into the last line.
    void history_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("start"); // empty: none
        QTest::addColumn<int>("lastT");
        QTest::addColumn<bool>("endsWithLineBreak");

        const QByteArray row1 = "0.000,2026-12-24T08:00:00.000+01:00,U1,1,,,,,,,,,,,,,,,,00 31,"
                                "sent\n";
        // The quoted outcome holds a line break, so a reader that went by lines alone would take
        // the rest of it for another row.
        const QByteArray row2 = "90.250,2026-12-24T08:01:30.250+01:00,Clear all,,,,,,,,,,,,,,,,,"
                                "11,\"Cannot write\nto the port.\"\n";
        // An empty file counts as a journal and as ending with a line break: nothing has to go
        // before the header that the writer puts there.
        QTest::newRow("nothing") << QByteArray() << true << true << "" << 0 << true;
        QTest::newRow("the header alone") << ::header << false << true << "" << 0 << true;
        QTest::newRow("rows: t was 0 at the first row's time")
            << ::header + row1 + row2 << false << true << "2026-12-24T08:00:00.000+01:00" << 90250
            << true;
        // mid(6) takes "0.000," off row1, and "2.5," goes in its place. A row at 08:00:00.000 with
        // t 2.5 puts the start at 07:59:57.500, and lastT is 2500.
        QTest::newRow("a first row whose t is not 0 puts the start before it")
            << ::header + "2.5," + row1.mid(6) << false << true << "2026-12-24T07:59:57.500+01:00"
            << 2500 << true;
        QTest::newRow("the header with CRLF, as a spreadsheet saves it")
            << ::header.chopped(1) + "\r\n" + row1 << false << true
            << "2026-12-24T08:00:00.000+01:00" << 0 << true;
        // The t of the cut row is whole and counts, so lastT is 91000 and later rows cannot go
        // back behind it.
        QTest::newRow("a row cut short")
            << ::header + row1 + "91.000,2026-12-24T08:01:31.000+01:00,U2" << false << true
            << "2026-12-24T08:00:00.000+01:00" << 91000 << false;
        QTest::newRow("the header cut before its line end is still the header")
            << ::header.chopped(1) << false << true << "" << 0 << false;
        QTest::newRow("a series is not a journal")
            << QByteArray("t,U1\n0,1\n") << false << false << "" << 0 << true;
        // replace() changes the array it is called on, so it works on a copy; ::header stays whole
        // for the other tests.
        QTest::newRow("a header with a column less is not a journal")
            << QByteArray(::header).replace(",outcome", "") << false << false << "" << 0 << true;
    }
    void history()
    {
        QFETCH(QByteArray, text);
        // The buffer reads from `text` itself and does not own it, so `text` must live as long as
        // the buffer.
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const JournalHistory history = readJournalHistory(buffer);
        QTEST(history.empty, "empty");
        QTEST(history.journal, "journal");
        QFETCH(QString, start);
        // Whether there is a start is checked before the value is read; an empty optional must not
        // be dereferenced.
        QCOMPARE(history.start.has_value(), !start.isEmpty());
        if (history.start)
            QCOMPARE(*history.start, at(start));
        QTEST(int(history.lastT.count()), "lastT");
        QTEST(history.endsWithLineBreak, "endsWithLineBreak");
    }

    // A row is stamped with when its write began, given in microseconds, to the nearest
    // millisecond: the time its write took is no part of the gap to the next.
    void aRowIsStampedWhenItsWriteBegan()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        TestClock clock;
        const auto journal = journalAt(path, clock.clock());
        QVERIFY(journal);
        const std::chrono::microseconds first = clock.steady;
        // One code byte and 16 values of 8 bytes make the 129.
        clock.advance(67'187us); // a send-all of 129 bytes on the wire
        QVERIFY(journal->record(allChannelsSend(QStringList(16, "12345678")), {}, first));
        // Steady time is 5'067'187us here, so the write begins at 5'187'587us, which is 187.587 ms
        // after the first row: t is 0.188. The clock then moves 1.042 ms past that, the time the
        // write took.
        const std::chrono::microseconds second = clock.steady + 120'400us;
        clock.advance(121'442us);
        QVERIFY(journal->record(channelSend(1, "1"), {}, second));
        clock.advance(10s);
        // Without a third argument the row is stamped with the present: 15'188'629us less
        // 5'000'000us gives t 10.189. The time cell says .188, since the wall clock lost its
        // fractions in advance().
        QVERIFY(journal->record(clearAllSend(), "No port is open."));
        QCOMPARE(journalRows(fileContents(path), 0, 2),
                 (QStringList{"0.000,2026-12-24T08:45:00.000+01:00",
                              "0.188,2026-12-24T08:45:00.187+01:00",
                              "10.189,2026-12-24T08:45:10.188+01:00"}));
    }

    void aNewJournalStartsAtItsFirstRowAndIsOnDiskAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        TestClock clock;
        const auto journal = journalAt(path, clock.clock());
        QVERIFY(journal);
        // Opening alone writes the header, before there is any row. The file is read here and
        // below while the journal is still open, so nothing may wait in a buffer for the journal
        // to be closed.
        QCOMPARE(fileContents(path), ::header);

        clock.advance(30s); // waiting before the first send does not count
        QVERIFY(journal->record(channelSend(2, "12.5"), {}));
        QCOMPARE(fileContents(path),
                 ::header + "0.000,2026-12-24T08:45:30.000+01:00,U2,,12.5,,,,,,,,,,,,,,,"
                            "01 31 32 2e 35,sent\n");
        clock.advance(1234ms);
        QVERIFY(journal->record(clearAllSend(), "No port is open."));
        QCOMPARE(journalRows(fileContents(path), 0, 1), (QStringList{"0.000", "1.234"}));
        // A send that failed is a row like any other, with its bytes; the reason has no comma and
        // so no quotes.
        QVERIFY(fileContents(path).endsWith(",11,No port is open.\n"));
    }

    // Between two runs t is carried on by the wall clock, within a run by the steady one. Put back
    // two hours, the wall clock reads 07:45:05, before the journal's start at 08:45:00, and t
    // would be negative; it stays at the last 5.000 instead, and 2.5 s later the steady clock
    // makes it 7.500.
    void anExistingJournalGoesOnFromItsFirstRow_data()
    {
        QTest::addColumn<milliseconds>("wallClockMoves"); // between the runs, besides steady
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("an hour later")
            << milliseconds(0) << QStringList{"0.000", "5.000", "3605.000", "3607.500"};
        QTest::newRow("the clock was put back: t stays, never going back")
            << milliseconds(-2h) << QStringList{"0.000", "5.000", "5.000", "7.500"};
    }
    void anExistingJournalGoesOnFromItsFirstRow()
    {
        QFETCH(milliseconds, wallClockMoves);
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        TestClock clock;
        {
            // The block ends the first journal before the second is opened on the same file, as
            // when the program is started again.
            const auto first = journalAt(path, clock.clock());
            QVERIFY(first);
            QVERIFY(first->record(channelSend(1, "1"), {}));
            clock.advance(5s);
            QVERIFY(first->record(channelSend(1, "2"), {}));
        }
        clock.advance(1h);
        // After advance(), which moved both clocks, the wall clock alone is shifted.
        clock.now = clock.now.addMSecs(wallClockMoves.count());
        const auto second = journalAt(path, clock.clock());
        QVERIFY(second);
        QVERIFY(second->record(channelSend(1, "3"), {}));
        clock.advance(2500ms);
        QVERIFY(second->record(channelSend(1, "4"), {}));
        const QByteArray text = fileContents(path);
        QCOMPARE(text.count("t,time,message"), 1);
        QTEST(journalRows(text, 0, 1), "expected");
    }

    void aRowCutShortIsNotJoined()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        writeFile(path, ::header + "0.000,2026-12-24T08:45:00.000+01:00,U1,");
        TestClock clock;
        const auto journal = journalAt(path, clock.clock());
        QVERIFY(journal);
        QVERIFY(journal->record(clearAllSend(), {}));
        QCOMPARE(
            fileContents(path).split('\n').value(2),
            QByteArray("0.000,2026-12-24T08:45:00.000+01:00,Clear all,,,,,,,,,,,,,,,,,11,sent"));
    }

    // %1 in a reason is the full path, known only once the temporary folder exists.
    void refusedAtStart_data()
    {
        QTest::addColumn<QString>("name");        // in the test's folder
        QTest::addColumn<QByteArray>("contents"); // of a file made there first
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder that does not exist")
            << "missing/journal.csv" << QByteArray()
            << "Cannot open the journal %1: No such file or directory.";
        QTest::newRow("a folder") << "folder" << QByteArray()
                                  << "Cannot open the journal %1: Is a directory.";
        QTest::newRow("a FIFO, refused without waiting for a reader")
            << "fifo" << QByteArray()
            << "Cannot open the journal %1: it is a FIFO (named pipe), not a regular file. Name "
               "a file, or - for standard output.";
        QTest::newRow("a series, which a journal must not run into")
            << "series.csv" << QByteArray("t,U1\n0,1\n")
            << "%1 is not a journal: its first line is not the journal's header. Name a new "
               "file, or an empty one.";
    }
    void refusedAtStart()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Makes what stands at the path before the journal is opened. For the missing folder
        // nothing is made: its contents are empty and it matches no branch.
        if (name == "folder")
            QVERIFY(QDir(dir.path()).mkdir(name));
        else if (name == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (!contents.isEmpty())
            writeFile(path, contents);
        const MadeObject<Journal> opened = Journal::open(path);
        QVERIFY(!opened.made);
        QCOMPARE(opened.error, reason.arg(path));
        // A refusal must leave the file as it was, with no header or row added.
        if (!contents.isEmpty())
            QCOMPARE(fileContents(path), contents);
    }

    // Looked at, never opened: a device such as a serial port would raise its modem lines.
    void aDeviceIsRefused()
    {
        for (const char *device : {"/dev/full", "/dev/null"}) {
            const MadeObject<Journal> opened = Journal::open(device);
            QVERIFY(!opened.made);
            QCOMPARE(opened.error, QString("Cannot open the journal %1: it is a device, not a "
                                           "regular file. Name a file, or - for standard output.")
                                       .arg(device));
        }
    }

    // The missing line break is added, not a second header, so the file ends up the same as one
    // that was never cut.
    void aHeaderCutBeforeItsLineEndGetsRowsOnLinesOfTheirOwn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        writeFile(path, ::header.chopped(1));
        TestClock clock;
        const auto journal = journalAt(path, clock.clock());
        QVERIFY(journal);
        QVERIFY(journal->record(clearAllSend(), {}));
        QCOMPARE(fileContents(path),
                 ::header +
                     "0.000,2026-12-24T08:45:00.000+01:00,Clear all,,,,,,,,,,,,,,,,,11,sent\n");
    }

    // Past the size limit a write stops short, then fails (EFBIG), as on a full disk.
    void aRowThatCannotBeWrittenWholeLeavesNothingAndTheJournalGoesOn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        TestClock clock;
        const auto journal = journalAt(path, clock.clock());
        QVERIFY(journal);
        QVERIFY(journal->record(channelSend(1, "1"), {}));
        const QByteArray before = fileContents(path);
        {
            // Ten bytes of the row still fit, so the first write is cut short and the journal has
            // to take them back. A limit at the old size would fail at once and never test that.
            const FileSizeLimit limit(before.size() + 10); // a row needs more
            QVERIFY(!journal->record(channelSend(1, "2"), {}));
            QCOMPARE(journal->lastError(),
                     QString("Cannot write the journal %1: File too large.").arg(path));
            // notice() is for the operator and speaks when the state changes: at the first failure
            // and at the first row that is written again. In between, and after, it is empty,
            // while lastError() keeps the reason.
            QCOMPARE(journal->notice(), journal->lastError() +
                                            " The sending goes on; its rows are left out of the "
                                            "journal until it can be written again.");
            QCOMPARE(fileContents(path), before);
            QVERIFY(!journal->record(channelSend(1, "3"), {}));
            QCOMPARE(journal->notice(), QString()); // said once
            QCOMPARE(fileContents(path), before);
        }
        QVERIFY(journal->record(channelSend(1, "4"), {}));
        QCOMPARE(journal->notice(),
                 QString("The journal %1 is written again; 2 rows were left out of it.").arg(path));
        QVERIFY(journal->record(channelSend(1, "5"), {}));
        QCOMPARE(journal->notice(), QString());
        // Column 3 is U1. The rows with 2 and 3 are gone for good; they are counted in the notice
        // but not written later.
        QCOMPARE(journalRows(fileContents(path), 3, 1), (QStringList{"1", "4", "5"}));
        QCOMPARE(fileContents(path).count('\n'), 4);
    }

    // A real full disk: a small tmpfs of a mount namespace of its own. The rows that fit in
    // the journal's last block go in; the one that needs a new block stops short, is taken
    // back, and says why; once there is space again, the rows go on, whole.
    void aFullDiskNamesItselfAndLeavesNoCutRow()
    {
        SmallDisk disk;
        QVERIFY2(disk.error.isEmpty(), qPrintable(disk.error));
        const QString path = disk.path("journal.csv");
        // The journal is made before the disk is filled, so that its header has a block. The rows
        // that still go in use the rest of that block.
        const auto journal = journalAt(path);
        QVERIFY(journal);
        QVERIFY(fillUp(disk.path("filler")));
        int written = 0;
        // The bound ends the test if the disk never refuses a row; without it the loop would not
        // stop.
        while (journal->record(channelSend(2, "12.5"), {}))
            QVERIFY2(++written < 100, "the disk never filled");
        QVERIFY(written > 0);
        QCOMPARE(journal->lastError(),
                 QString("Cannot write the journal %1: No space left on device.").arg(path));
        QVERIFY(journal->notice().startsWith(journal->lastError()));
        const QByteArray full = fileContents(path);
        QVERIFY(full.endsWith('\n'));
        // The header and the rows reported as written, no more: the refused row has left no line,
        // and the check above shows that it has left no piece of one.
        QCOMPARE(full.count('\n'), 1 + written);

        // Removing the filler gives the disk space again while the same journal stays open.
        QVERIFY(QFile::remove(disk.path("filler")));
        QVERIFY2(journal->record(clearAllSend(), {}), qPrintable(journal->lastError()));
        QCOMPARE(journal->notice(),
                 QString("The journal %1 is written again; 1 row was left out of it.").arg(path));
        const QByteArray text = fileContents(path);
        // What was there before must be unchanged, byte for byte. The new row's time comes from
        // the system's clock, so just its end is compared.
        QCOMPARE(text.left(full.size()), full);
        QVERIFY(text.mid(full.size()).endsWith(",Clear all,,,,,,,,,,,,,,,,,11,sent\n"));
        QCOMPARE(text.count('\n'), 2 + written);
    }

    // | head that has gone: a write fails (EPIPE) rather than end the program (SIGPIPE).
    void aJournalOnAPipeWithoutReaderFailsItsRows()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        // Test output still in stdout's buffer would otherwise be flushed into the pipe.
        std::fflush(stdout);
        // Keeps the real standard output to put back later. Until then no QVERIFY may stand here:
        // a failing one would return with stdout still on the pipe, and its report would be lost.
        // The results are kept in variables and checked afterwards.
        const int output = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        // The header cannot be written, yet the journal is made: a broken output does not keep the
        // program from starting.
        std::unique_ptr<Journal> journal = journalAt("-");
        const bool recorded = journal && journal->record(clearAllSend(), {});
        const QString rowNotice = journal ? journal->notice() : QString();
        ::dup2(output, STDOUT_FILENO);
        ::close(output);
        QVERIFY(journal);
        QVERIFY(!recorded);
        QCOMPARE(journal->lastError(),
                 QString("Cannot write the journal standard output: Broken pipe."));
        QCOMPARE(rowNotice, QString()); // the header's failure said it already
    }

    // Two writers in one program, each with a journal of its own on one file: flock's lock
    // belongs to the open file, so they keep each other out as two programs do.
    void twoJournalsOnOneNewFileWriteOneHeader()
    {
        // A race shows itself now and then, so it is run twenty times, with a new folder and file
        // each time.
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTemporaryDir dir;
            const QString path = dir.filePath("journal.csv");
            std::atomic<int> ready{0};
            // Both threads wait here until the other has arrived, so that they open the file as
            // nearly at once as possible. Without that, one could be done before the other began.
            const auto writer = [&] {
                ++ready;
                while (ready < 2) {
                }
                const auto journal = journalAt(path);
                return journal && journal->record(clearAllSend(), {});
            };
            // std::launch::async is needed: a deferred call would not start before get(), and
            // writer() below would wait for it for ever. If this test returns early, the future's
            // destructor waits for the thread, and as `other` is declared last, the locals it uses
            // still exist.
            std::future<bool> other = std::async(std::launch::async, writer);
            const bool mine = writer();
            QVERIFY(mine && other.get());
            const QByteArray text = fileContents(path);
            QCOMPARE(text.count("t,time,message,"), 1);
            QCOMPARE(text.count(",Clear all,"), 2);
        }
    }

    // A full disk, as the system reports it: past the size limit a write fails (EFBIG).
    void aRowThatCannotBeWrittenSaysWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        const auto journal = journalAt(path);
        QVERIFY(journal);
        bool recorded = false;
        {
            // The file already has the length of the limit, so the row fails at its first byte.
            // The header was written before, when the journal was opened without a limit.
            const FileSizeLimit limit(::header.size());
            recorded = journal->record(clearAllSend(), {});
        }
        QVERIFY(!recorded);
        QCOMPARE(journal->lastError(),
                 QString("Cannot write the journal %1: File too large.").arg(path));
        QCOMPARE(fileContents(path), ::header);
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The .moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
