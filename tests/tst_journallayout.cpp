// How a journal's bytes are laid out (a byte order mark, the separator, the line end): its
// rows in each layout, the layout an existing journal shows, which one goes on in it, and the
// list separators a journal takes from the system's setting.
#include "Journal.h"
#include "JournalDialect.h"
#include "JournalFiles.h"
#include "JournalFormat.h"
#include "JournalHistory.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using std::chrono::milliseconds;
using namespace std::chrono_literals;

namespace {

// Spelled out rather than taken from journalHeader(), so a column that is renamed, added or moved
// fails these tests. It is in the comma and LF layout; the other layouts are made from it by
// replacing bytes, which works because no column name holds a comma or a line end.
const QByteArray header = "t,time,message,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,"
                          "bytes,outcome\n";

// The offset in the text, such as +01:00, stays with the result, so the times compared below do
// not depend on the time zone of the machine that runs the test.
QDateTime at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

// A clock that moves only when the test says so.
struct TestClock
{
    // Not zero, so that a raw reading of this clock cannot pass for a row's t: the first row of a
    // new journal has to show 0.000, not 5.000.
    milliseconds steady{5000};
    QDateTime now = at("2026-12-24T08:45:00.000+01:00");

    // Both clocks move by the same amount, so t and time stay in step: after 5 s a row's t is
    // 5.000 and its time 08:45:05.
    void advance(milliseconds by)
    {
        steady += by;
        now = now.addMSecs(by.count());
    }
    JournalClock clock()
    {
        // Both functions hold a pointer to this object and read it at each call. The TestClock
        // must therefore outlive the journals that are given its clock, and must stay where it is.
        return {[this] { return steady; },
                [this] {
                    return now;
                }};
    }
};

} // namespace

// Lets a dialect travel in a QVariant, as the columns of appendingKeepsTheJournalsLayout_data()
// do. The macro has to stand outside any namespace and ahead of that use.
Q_DECLARE_METATYPE(JournalDialect)

class TestJournalLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialects_data()
    {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<QByteArray>("expected"); // the header, then a row
        // The value 1,5 holds the separator, so its cell is quoted. Its bytes are 00 for channel
        // 1, then the characters: 31, 2c for the comma, 35.
        QTest::newRow("commas and LF")
            << ',' << QByteArray("\n")
            << ::header +
                   "0.250,2026-12-24T08:45:01.000+01:00,U1,\"1,5\",,,,,,,,,,,,,,,,00 31 2c 35,"
                   "sent\n";
        QTest::newRow("semicolons and CRLF: a comma needs no quotes, a semicolon does")
            << ';' << QByteArray("\r\n")
            << QByteArray(::header).replace(',', ';').replace("\n", "\r\n") +
                   "0.250;2026-12-24T08:45:01.000+01:00;U1;1,5;;;;;;;;;;;;;;;;00 31 2c 35;"
                   "\"No; not sent.\"\r\n";
        QTest::newRow("tabs")
            << '\t' << QByteArray("\n")
            << QByteArray(::header).replace(',', '\t') +
                   "0.250\t2026-12-24T08:45:01.000+01:00\tU1\t1,5\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
                   "00 31 2c 35\tsent\n";
    }
    void dialects()
    {
        QFETCH(char, separator);
        QFETCH(QByteArray, lineEnd);
        QFETCH(QByteArray, expected);
        const JournalDialect dialect{separator, lineEnd, false};
        // An empty error makes the outcome "sent". Only the semicolon row gets an error text, and
        // that text holds semicolons, so its outcome cell has to be quoted.
        const QString error = separator == ';' ? "No; not sent." : "";
        QCOMPARE(journalHeader(dialect) + journalLine({250ms, at("2026-12-24T08:45:01.000+01:00"),
                                                       channelSend(1, "1,5"), error},
                                                      dialect),
                 expected);
    }

    void listSeparatorsASeriesReads_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<char>("separator");
        QTest::newRow("a comma") << "," << ',';
        QTest::newRow("a semicolon, as in Polish and German") << ";" << ';';
        QTest::newRow("a semicolon with a space") << " ; " << ';';
        // A tab has to survive although the spaces around " ; " are dropped: trimming all white
        // space would leave nothing of this setting, and the comma would be taken in its place.
        QTest::newRow("a tab") << "\t" << '\t';
        // The result is a single char from a short list of separators. A setting outside that
        // list, a longer word or an empty one falls back to the comma.
        QTest::newRow("the Arabic semicolon, which no series reader splits by") << "\u061B" << ',';
        QTest::newRow("a word") << "sep" << ',';
        QTest::newRow("nothing") << "" << ',';
    }
    void listSeparatorsASeriesReads()
    {
        QFETCH(QString, setting);
        QTEST(journalSeparator(setting), "separator");
    }

    // The layout, and the rows read in it: a row is known by its t and time, apart by the
    // journal's own separator.
    void historyKnowsTheLayout_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("byteOrderMark");
        const QByteArray row = "2.500,2026-12-24T08:00:02.500+01:00,U1,1,,,,,,,,,,,,,,,,00 31,"
                               "sent\n";
        // Takes the text by value, as replace() changes it in place. Every comma becomes a
        // separator, so the row passed in must have no quoted comma: a value of 1,5 would be split
        // into two cells.
        const auto layout = [](QByteArray text, char separator, const QByteArray &lineEnd) {
            return text.replace(',', separator).replace("\n", lineEnd);
        };
        QTest::newRow("Linux") << ::header + row << ',' << QByteArray("\n") << false;
        // The mark's three bytes stand directly before the t of the header, so the reader has to
        // set them aside before it can recognise the first column.
        QTest::newRow("Windows: a byte order mark, semicolons, CRLF")
            << "\xEF\xBB\xBF" + layout(::header + row, ';', "\r\n") << ';' << QByteArray("\r\n")
            << true;
        QTest::newRow("tabs and CRLF, no mark")
            << layout(::header + row, '\t', "\r\n") << '\t' << QByteArray("\r\n") << false;
    }
    void historyKnowsTheLayout()
    {
        QFETCH(QByteArray, text);
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const JournalHistory history = readJournalHistory(buffer);
        QVERIFY(history.journal);
        // QVERIFY returns from the test when it fails, so the lines below never look into an
        // absent dialect.
        QVERIFY(history.dialect);
        QTEST(history.dialect->separator, "separator");
        QTEST(history.dialect->lineEnd, "lineEnd");
        QTEST(history.dialect->byteOrderMark, "byteOrderMark");
        // No cell holds the start. It is the row's time less its t: 08:00:02.500 less 2.500 s
        // gives 08:00:00.000.
        QCOMPARE(history.start, at("2026-12-24T08:00:00.000+01:00"));
        QCOMPARE(history.lastT, 2500ms);
    }

    void aHeaderInAnotherLayoutIsStillNoJournal()
    {
        // The names and their order are right, but the bar is not a separator that journals use,
        // so the text must be taken for no journal rather than for one in a new layout.
        QByteArray text = QByteArray(::header).replace(',', '|');
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const JournalHistory history = readJournalHistory(buffer);
        QVERIFY(!history.journal);
        QVERIFY(!history.dialect);
    }

    // A journal goes on in the layout it was started in, whichever system appends to it, so
    // that it stays one table.
    void appendingKeepsTheJournalsLayout_data()
    {
        const JournalDialect windows{';', "\r\n", true};
        const JournalDialect linux;
        QTest::addColumn<JournalDialect>("started");
        QTest::addColumn<JournalDialect>("appending");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray windowsHeader =
            QByteArray(::header).replace(',', ';').replace("\n", "\r\n");
        // The mark and the header appear once, from the first opening. The second row keeps
        // semicolons and CRLF though it is appended with the Linux dialect, so 2,5 needs no
        // quotes.
        QTest::newRow("started on Windows, appended to on Linux")
            << windows << linux
            << "\xEF\xBB\xBF" + windowsHeader +
                   "0.000;2026-12-24T08:45:00.000+01:00;U1;1;;;;;;;;;;;;;;;;00 31;sent\r\n"
                   "5.000;2026-12-24T08:45:05.000+01:00;U1;2,5;;;;;;;;;;;;;;;;00 32 2c 35;"
                   "sent\r\n";
        QTest::newRow("started on Linux, appended to on Windows")
            << linux << windows
            << ::header +
                   "0.000,2026-12-24T08:45:00.000+01:00,U1,1,,,,,,,,,,,,,,,,00 31,sent\n"
                   "5.000,2026-12-24T08:45:05.000+01:00,U1,\"2,5\",,,,,,,,,,,,,,,,00 32 2c 35,"
                   "sent\n";
    }
    void appendingKeepsTheJournalsLayout()
    {
        QFETCH(JournalDialect, started);
        QFETCH(JournalDialect, appending);
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        TestClock clock;
        {
            // The block ends this journal's life before the path is opened again, as when one
            // program has ended and another goes on with its file.
            MadeObject<Journal> first = Journal::open(path, clock.clock(), started);
            QVERIFY2(first.made, qPrintable(first.error));
            QVERIFY(first.made->record(channelSend(1, "1"), {}));
        }
        // The second journal must not start t anew: its row is due to read 5.000, counted from the
        // start that the file's first row shows.
        clock.advance(5s);
        MadeObject<Journal> second = Journal::open(path, clock.clock(), appending);
        QVERIFY2(second.made, qPrintable(second.error));
        QVERIFY(second.made->record(channelSend(1, "2,5"), {}));
        QTEST(fileContents(path), "expected");
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestJournalLayout)
#include "tst_journallayout.moc"
