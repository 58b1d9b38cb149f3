// A journal read as a series: each row the message it names, rows that were not sent skipped,
// and every value back to the bytes it was sent as.
#include "Bytes.h"
#include "JournalFormat.h"
#include "Series.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Taken from the code that writes journals, in its default layout with commas, which is why row()
// joins its cells with commas too.
const QByteArray header = journalHeader();

// A row of the journal's columns: t, then the message, the values as "channel=value", the
// outcome. The time and bytes cells are left as a spreadsheet might, empty: play reads neither.
QByteArray row(const QByteArray &t, const QByteArray &message, const QByteArrayList &values,
               const QByteArray &outcome = "sent")
{
    // One empty cell for each channel, in the order of the header's columns, so a channel without
    // a value still keeps its place.
    QByteArrayList cells(16);
    for (const QByteArray &value : values) {
        const std::optional<Channel> named = channelNamed(value.split('=').front().toStdString());
        // Channel numbers start at 1 and cells at 0: "U2=12.5" gives number 2, so "12.5" goes to
        // cells[1], and H4, number 16, fills the last cell.
        cells[named->number - 1] = value.mid(value.indexOf('=') + 1);
    }
    // The doubled commas leave the time and bytes cells empty. Nothing is quoted here, so a value
    // or outcome with a comma must come with its own quotes, as "Cannot write, gone." does in
    // faults_data().
    return t + ",," + message + ',' + cells.join(',') + ",," + outcome + '\n';
}

std::vector<SeriesStep> stepsOf(const Series &series)
{
    std::vector<SeriesStep> steps;
    Series::Cursor cursor = series.steps();
    // The cursor fills this one object again at each call and returns false after the last step,
    // so the list has to take a copy each time round.
    SeriesStep step;
    while (cursor.next(step))
        steps.push_back(step);
    return steps;
}

// Each step as "due ms: hex | hex".
QStringList shown(const Series &series)
{
    QStringList steps;
    for (const SeriesStep &step : stepsOf(series)) {
        QStringList messages;
        for (const SentMessage &message : step.messages)
            messages << QString::fromLatin1(message.built.bytes.toHex(' '));
        // The due time counts microseconds, so a t of 1.250 is 1250000 here and is shown as 1250.
        // A step with two messages reads like "0: 00 31 | 01 32".
        steps << QString("%1: %2").arg(step.due.count() / 1000).arg(messages.join(" | "));
    }
    return steps;
}

} // namespace

// Most of these tests give CSV text to Series::check() and look at one side of its answer: the
// steps, by way of stepsOf(), the notes on skipped rows, or the error.
class TestJournalSeries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plays_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("every"); // empty: none
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("notes");

        // The last row names U1 but has no value. It still plays, as the byte 00 alone: an empty
        // cell in a row with a message is an empty value, not a reason to skip the row.
        QTest::newRow("each row the message it names, at its t")
            << header + row("0.000", "U2", {"U2=12.5"}) +
                   row("1.250", "Send all", {"U1=1", "H4=2"}) + row("2.000", "Clear all", {}) +
                   row("2.100", "U1", {})
            << "" << QStringList{"0: 01 31 32 2e 35", "1250: 00 31 32", "2000: 11", "2100: 00"}
            << QStringList{};
        // Rows are counted from the header as row 1, so the second data row is row 3. The row
        // after it stays at 900 ms: the gap that the skipped row leaves is not closed.
        QTest::newRow("a row that was not sent is skipped, with a note")
            << header + row("0.000", "U1", {"U1=1"}) +
                   row("0.500", "U1", {"U1=2"}, "No port is open.") + row("0.900", "U1", {"U1=3"})
            << "" << QStringList{"0: 00 31", "900: 00 33"}
            << QStringList{"row 3 skipped: it was not sent: No port is open."};
        // The first row that plays sets the zero point: 24.000 becomes 0, and 24.350 becomes 350.
        // Counting from the skipped row would mean a wait of 24 s before anything was sent.
        QTest::newRow("a replay starts with its first row that plays; the rest keep their gaps")
            << header + row("0.000", "U1", {"U1=1"}, "No port is open.") +
                   row("24.000", "U1", {"U1=2"}) + row("24.350", "Clear all", {})
            << "" << QStringList{"0: 00 32", "350: 11"}
            << QStringList{"row 2 skipped: it was not sent: No port is open."};
        // The 7 s between the rows give way to 200 ms. A plain series with a t column is refused
        // for the same option, as aSeriesWithTStillRefusesEvery() checks.
        QTest::newRow("--every plays a journal at another pace")
            << header + row("0.000", "U1", {"U1=1"}) + row("7.000", "Clear all", {}) << "200ms"
            << QStringList{"0: 00 31", "200: 11"} << QStringList{};
        // Both kinds of row may stand in one text. The first has no message named, so its two
        // values become two messages of one step; the second names U2 and sends that channel only.
        QTest::newRow("an empty message cell is a series row: a message per value")
            << QByteArray("t,message,U1,U2\n0,,1,2\n1,U2,,3\n") << ""
            << QStringList{"0: 00 31 | 01 32", "1000: 01 33"} << QStringList{};
        // With neither a t column nor a pace given, each row is due at 0.
        QTest::newRow("a series of Clear all needs no channel")
            << QByteArray("message\nClear all\nClear all\n") << "" << QStringList{"0: 11", "0: 11"}
            << QStringList{};
    }
    void plays()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, every);
        SeriesOptions options;
        // The option is left unset when the column is empty, since setting any pace would override
        // the times in the t column.
        if (!every.isEmpty())
            options.every = parseDuration(every).value;
        const Series series = Series::check(csv, options);
        QVERIFY2(series.ok(), qPrintable(series.error()));
        QTEST(shown(series), "steps");
        QTEST(series.skipped.notes, "notes");
    }

    void manySkippedRowsAreCountedNotEachNoted()
    {
        QByteArray csv = header;
        // These are rows 2 to 26. Their number has to stay above SkippedRows::noted, or no note
        // would be left out and the test would show nothing.
        for (int i = 0; i < 25; ++i)
            csv += row("0", "U1", {}, "No port is open.");
        csv += row("0", "Clear all", {});
        const Series series = Series::check(csv, {});
        QVERIFY2(series.ok(), qPrintable(series.error()));
        QCOMPARE(series.skipped.count, 25);
        QCOMPARE(series.skipped.notes.size(), SkippedRows::noted);
        // The first rows are the ones noted. As the header is row 1, the note numbered
        // SkippedRows::noted is about the row one further down.
        QCOMPARE(series.skipped.notes.last(),
                 QString("row %1 skipped: it was not sent: No port is open.")
                     .arg(SkippedRows::noted + 1));
        QCOMPARE(series.stepCount, 1);
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error");
        QTest::newRow("a channel row with another channel's value")
            << QByteArray("message,U1,U2\nU1,1,2\n")
            << "row 2, column 3: a U1 row holds U1's value only.";
        QTest::newRow("a Clear all row with a value")
            << QByteArray("message,U1\nClear all,1\n")
            << "row 2, column 2: a Clear all row holds no value.";
        QTest::newRow("no such message")
            << QByteArray("t,message,U1\n0,U5,\n")
            << "row 2, column 2: \"U5\" is no message; a message cell names a channel (U1-U4, "
               "I1-I4, T1-T4, H1-H4), Send all or Clear all.";
        // Nine characters against a limit of 8 bytes. The fault is reported at the cell of U2,
        // column 3, although the row is sent as one message.
        QTest::newRow("a value too long for the line, at its cell")
            << QByteArray("message,U1,U2\nSend all,1,123456789\n")
            << "row 2, column 3: The value of U2 is longer than 8 bytes.";
        QTest::newRow("a journal's column named twice")
            << QByteArray("U1,outcome,outcome\n1,,\n")
            << "row 1, column 3: outcome is named twice.";
        // The outcome of the second row is quoted because it holds a comma. The error counts both
        // rows but quotes only the first one's reason.
        QTest::newRow("every row skipped: how many, and why")
            << header + row("0.000", "U1", {"U1=1"}, "No port is open.") +
                   row("1.000", "U1", {"U1=2"}, "\"Cannot write, gone.\"")
            << "all 2 rows were skipped, as none was sent then; nothing is left to play. The "
               "first: row 2 skipped: it was not sent: No port is open.";
        QTest::newRow("the one row skipped")
            << header + row("0.000", "Clear all", {}, "No port is open.")
            << "its one row was skipped, as it was not sent then; nothing is left to play. The "
               "first: row 2 skipped: it was not sent: No port is open.";
        // The bytes and outcome columns are known but are no channels, so they do not make up for
        // a missing one. Only a message column lets a header do without channels.
        QTest::newRow("without a message column, a header still needs a channel")
            << QByteArray("t,bytes,outcome\n0,,sent\n")
            << "row 1, column 1: the header names no channel.";
    }
    void faults()
    {
        QFETCH(QByteArray, csv);
        QTEST(Series::check(csv, {}).error(), "error");
    }

    void aSeriesWithTStillRefusesEvery()
    {
        SeriesOptions options;
        options.every = 1s;
        QCOMPARE(Series::check("t,U1\n0,1\n", options).error(),
                 QString("the series has a time column, so --every has no say; give one of them."));
    }

    // What the journal writes, the series reads back to the same bytes, in the layout of
    // either system, on either system.
    void valuesSurviveTheRoundTrip_data()
    {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::newRow("Linux: commas, LF") << ',' << QByteArray("\n") << false;
        QTest::newRow("Windows: a byte order mark, semicolons, CRLF")
            << ';' << QByteArray("\r\n") << true;
        QTest::newRow("a byte order mark, tabs, CRLF") << '\t' << QByteArray("\r\n") << true;
    }
    void valuesSurviveTheRoundTrip()
    {
        QFETCH(char, separator);
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, byteOrderMark);
        const JournalDialect dialect{separator, lineEnd, byteOrderMark};
        // One value for each of the 16 channels, chosen for what a table can spoil: quotes,
        // separators, outer spaces, letters beyond ASCII, and empty cells between filled ones. The
        // last value is exactly 8 bytes long, the most a value may have.
        const QStringList values{"say \"x\"", "1,5", " -3.5 ", "25°",     "µA", "Ä\"Ö,",
                                 "",          "8",   "",       "",        "",   "",
                                 "",          "",    "",       "abcdefgh"};
        QList<SentMessage> messages{allChannelsSend(values), channelSend(4, "\"q\","),
                                    channelSend(9, "°C"), clearAllSend()};
        // The mark is put in front by hand, ahead of the header's first name, as it stands at the
        // start of a file.
        QByteArray journal =
            (byteOrderMark ? QByteArray(utf8ByteOrderMark) : QByteArray()) + journalHeader(dialect);
        for (qsizetype i = 0; i < messages.size(); ++i)
            journal += journalLine(
                {std::chrono::milliseconds(100 * i), QDateTime::currentDateTime(), messages[i], {}},
                dialect);
        const Series series = Series::check(journal, {});
        QVERIFY2(series.ok(), qPrintable(series.error()));
        const std::vector<SeriesStep> steps = stepsOf(series);
        // Checked before back() and the indexing below, which need all four steps to be there.
        QCOMPARE(steps.size(), std::size_t(4));
        QCOMPARE(steps.back().due, std::chrono::milliseconds(300));
        for (qsizetype i = 0; i < messages.size(); ++i) {
            // A message that could not be built has no bytes worth comparing, so this comes before
            // the comparison with what was played.
            QVERIFY2(messages[i].built.ok(), qPrintable(messages[i].built.error()));
            const QList<SentMessage> &played = steps[std::size_t(i)].messages;
            QCOMPARE(played.size(), 1);
            QCOMPARE(played.front().built.bytes, messages[i].built.bytes);
            // The texts are compared as well as the bytes, so a value has to come back as it was
            // typed, with its outer spaces and quotes.
            QCOMPARE(played.front().values, messages[i].values);
        }
    }
};

QTEST_GUILESS_MAIN(TestJournalSeries)
#include "tst_journalseries.moc"
