// Series files as spreadsheets save them, and the reasons a series is refused, each at its
// place, without a process.
#include "Series.h"
#include "SeriesText.h"

#include <QStringEncoder>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Text as UTF-16 with its byte order mark in front. Tests append raw bytes or chop the last one
// off to get damaged files, so the result must hold nothing after the text.
QByteArray utf16(const QString &text, QStringEncoder::Encoding encoding)
{
    // Without this flag the encoder writes no mark, and a file without one is refused, as a row
    // below shows.
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder(text);
}

// The steps as "ROW@MS:HEX|HEX", or "error: TEXT".
QStringList shown(const QByteArray &raw, const SeriesOptions &options = {})
{
    // A series can be refused at two points, by the decoding of the file or by the check of its
    // cells. Both come out in the same form, so a test need not know which it was.
    SeriesText text = decodeSeriesText(raw);
    if (!text.error.isEmpty())
        return {QStringLiteral("error: ") + text.error};
    // `text` is moved from here on, which is why its error is looked at first.
    const Series series = Series::check(std::move(text), options);
    if (!series.ok())
        return {QStringLiteral("error: ") + series.error()};
    QStringList steps;
    // next() fills the same `step` each time and returns false after the last one, so what is to
    // be kept of a step is copied into `steps` within the loop.
    Series::Cursor cursor = series.steps();
    SeriesStep step;
    while (cursor.next(step)) {
        QStringList messages;
        for (const SentMessage &message : step.messages)
            messages << QString::fromLatin1(message.built.bytes.toHex(' '));
        // The row is the file's, with the header as row 1, so a first step shows as 2. The time is
        // cut to whole ms. U1 = 1 and H4 = 25° in the first row give "2@0:00 31|0f 32 35 b0".
        steps << QStringLiteral("%1@%2:%3")
                     .arg(step.row)
                     .arg(std::chrono::duration_cast<std::chrono::milliseconds>(step.due).count())
                     .arg(messages.join('|'));
    }
    return steps;
}

} // namespace

// Works on byte arrays in memory and keeps no state between slots. Most expectations go through
// shown(); the slots that need a fault's code, row and column call Series::check() themselves.
class TestSeries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected steps name bytes and times, so a wrong guess at the encoding or the separator
    // shows in the result.
    void readsWhatSpreadsheetsSave_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("steps");
        // The mark must not become part of the first heading, or "t" would not be known as the
        // time.
        QTest::newRow("UTF-8 with BOM and CRLF")
            << QByteArray("\xEF\xBB\xBFt,U1\r\n0,1\r\n0.5,2\r\n")
            << QStringList{"2@0:00 31", "3@500:00 32"};
        // A comma is free to be a decimal sign when semicolons part the cells: 0,25 is 250 ms. In
        // a value it is sent as it stands, as 2c.
        QTest::newRow("semicolons, a decimal comma in t and in a value")
            << QByteArray("t;U1;U2\r\n0;1,5;\r\n0,25;;2\r\n")
            << QStringList{"2@0:00 31 2c 35", "3@250:01 32"};
        // Tabs part the cells, and the degree sign ends up as the single byte b0. Without a time
        // column the step is due at 0.
        QTest::newRow("tabs in UTF-16 LE with BOM: Excel's Unicode text")
            << utf16("U1\tH4\r\n1\t25°\r\n", QStringEncoder::Utf16LE)
            << QStringList{"2@0:00 31|0f 32 35 b0"};
        QTest::newRow("UTF-16 BE with BOM")
            << utf16("U1\n7\n", QStringEncoder::Utf16BE) << QStringList{"2@0:00 37"};
        // Shared by the rows with damaged UTF-16, which differ in the place they name.
        const QString notUtf16 = "the cell is not UTF-16 text: a character is cut short or is "
                                 "half of a pair; save it as \"CSV UTF-8\".";
        // Loses the high byte of the last 5. The fault is laid to the cell that was cut and not to
        // the file as a whole.
        QTest::newRow("UTF-16 with an odd number of bytes: the cut cell, at its place")
            << utf16("U1,U2\r\n1,1.5", QStringEncoder::Utf16LE).chopped(1)
            << QStringList{"error: row 2, column 2: " + notUtf16};
        // Here the cut falls in the line end, after a whole 7, and the cell it was to end is the
        // one named.
        QTest::newRow("UTF-16 cut in its last line end")
            << utf16("U1\n7\n", QStringEncoder::Utf16BE).chopped(1)
            << QStringList{"error: row 2, column 1: " + notUtf16};
        // D800 opens a pair, but a plain 5 follows. The literal is split because the 5 would
        // otherwise be read as part of the hex escape, and the length is given because of the
        // NULs.
        QTest::newRow("UTF-16 with a lone surrogate")
            << utf16("U1,U2\n1,", QStringEncoder::Utf16LE) + QByteArray("\x00\xD8"
                                                                        "5\0\n\0",
                                                                        6)
            << QStringList{"error: row 2, column 2: " + notUtf16};
        // Both halves are there, in the wrong order: DC00 may only come second.
        QTest::newRow("UTF-16 with a low surrogate first")
            << utf16("U1\n", QStringEncoder::Utf16BE) + QByteArray("\xDC\x00\xD8\x00\0\n", 6)
            << QStringList{"error: row 2, column 1: " + notUtf16};
        // A lone CR ends a row just as LF and CRLF do, so these are three rows and not one.
        QTest::newRow("CR-only line ends")
            << QByteArray("t,U1\r0,1\r1,2\r") << QStringList{"2@0:00 31", "3@1000:00 32"};
        // An octal escape ends after three digits, so \0001 is a NUL and then the digit 1. The six
        // bytes are "U1" and a line end in UTF-16 LE.
        QTest::newRow("UTF-16 without BOM")
            << QByteArray("U\0001\0\n\0", 6)
            << QStringList{"error: the file looks like UTF-16 without a byte order mark; save it "
                           "as \"CSV UTF-8\"."};
#ifdef Q_OS_WIN
        // Windows has a code page to fall back on, in which B0 is read as the degree sign.
        QTest::newRow("not UTF-8: the ANSI code page")
            << QByteArray("U1\n25\xB0\n") << QStringList{"2@0:00 32 35 b0"};
#else
        // Elsewhere the same bytes are refused, with the cell's place and a way to save the file
        // that works.
        QTest::newRow("not UTF-8: how to save it")
            << QByteArray("U1\n25\xB0\n")
            << QStringList{"error: row 2, column 1: the cell is not UTF-8 text; save it as \"CSV "
                           "UTF-8\"."};
#endif
    }
    void readsWhatSpreadsheetsSave()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, steps);
        QCOMPARE(shown(file), steps);
    }

    // The time column as people head it, and its cells as spreadsheets save them.
    void readsTimesAsPeopleWriteThem_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("steps");
        // For the rows that differ in their heading or notation but mean the same: 1 at once and 2
        // after 1.5 s.
        const QStringList oneAndTwo{"2@0:00 31", "3@1500:00 32"};
        QTest::newRow("t") << QByteArray("t,U1\n0,1\n1.5,2\n") << oneAndTwo;
        QTest::newRow("time") << QByteArray("time,U1\n0,1\n1.5,2\n") << oneAndTwo;
        QTest::newRow("Time") << QByteArray("Time,U1\n0,1\n1.5,2\n") << oneAndTwo;
        QTest::newRow("TIME") << QByteArray("TIME,U1\n0,1\n1.5,2\n") << oneAndTwo;
        // T alone is the time in either case, although T1 to T4 are channels.
        QTest::newRow("T") << QByteArray("T,U1\n0,1\n1.5,2\n") << oneAndTwo;
        // The unit may stand in square or round brackets; other units are refused further down.
        QTest::newRow("t [s]") << QByteArray("t [s],U1\n0,1\n1.5,2\n") << oneAndTwo;
        QTest::newRow("time (s)") << QByteArray("time (s),U1\n0,1\n1.5,2\n") << oneAndTwo;
        // Case does not matter in the unit either, nor do spaces around the heading.
        QTest::newRow("Time[S], spaces around")
            << QByteArray(" Time[S] ,U1\n0,1\n1.5,2\n") << oneAndTwo;
        // Two parts are minutes and seconds, so 01:30 is 90 s and not an hour and a half.
        QTest::newRow("mm:ss") << QByteArray("t,U1\n00:00,1\n01:30,2\n")
                               << QStringList{"2@0:00 31", "3@90000:00 32"};
        // Three parts begin with hours, which may have one digit: 1:00:00 is 3600 s.
        QTest::newRow("h:mm:ss as spreadsheets save a time cell")
            << QByteArray("time,U1\n00:00:00,1\n00:01:30,2\n1:00:00,3\n")
            << QStringList{"2@0:00 31", "3@90000:00 32", "4@3600000:00 33"};
        // The first step keeps its 250 ms: a time is counted from 0 and not from the first row.
        QTest::newRow("h:mm:ss.fff") << QByteArray("t,U1\n00:00:00.25,1\n00:00:01.5,2\n")
                                     << QStringList{"2@250:00 31", "3@1500:00 32"};
        // The comma works in clock times as it does in plain seconds, as long as semicolons part
        // the cells.
        QTest::newRow("a decimal comma in a clock time, with semicolons")
            << QByteArray("time;U1\n00:00:00;1\n00:00:01,5;2\n") << oneAndTwo;
        // Both notations count from the same 0, so 00:02 comes half a second after 1.5.
        QTest::newRow("seconds and clock times mixed")
            << QByteArray("t,U1\n1.5,1\n00:02,2\n") << QStringList{"2@1500:00 31", "3@2000:00 32"};
        // Only a journal keeps `time` as its wall clock, and its own t.
        QTest::newRow("a journal's time is its wall clock")
            << QByteArray("t,time,message,U1\n0,2026-12-24T08:45:34.382+01:00,U1,1\n"
                          "1.5,2026-12-24T08:45:35.882+01:00,U1,2\n")
            << oneAndTwo;
        // Its `time` holds dates, which set no pace: both steps are due at 0.
        QTest::newRow("a journal without t plays back to back")
            << QByteArray("time,outcome,U1\n2026-12-24T08:45:34.382+01:00,sent,1\n"
                          "2026-12-24T08:45:35.882+01:00,sent,2\n")
            << QStringList{"2@0:00 31", "3@0:00 32"};
    }
    void readsTimesAsPeopleWriteThem()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, steps);
        QCOMPARE(shown(file), steps);
    }

    // Near misses of the accepted notations. Each is put into the first row of a series that is
    // otherwise good, so the time is the one thing to refuse.
    void refusesTimesThatAreNone_data()
    {
        QTest::addColumn<QByteArray>("cell");
        // 60 is not carried over to the next minute.
        QTest::newRow("60 seconds") << QByteArray("00:60");
        QTest::newRow("60 minutes after hours") << QByteArray("1:60:00");
        // Seconds after a colon need two digits, so it is not left open whether 1:5 means 5 or 50.
        QTest::newRow("one digit of seconds") << QByteArray("1:5");
        QTest::newRow("a unit") << QByteArray("2s");
        QTest::newRow("a sign") << QByteArray("-1");
        // The same 1,5 that is a time in a file with semicolons: here the comma parts the cells,
        // so it is no decimal sign even inside quotes.
        QTest::newRow("a decimal comma with commas apart") << QByteArray("\"1,5\"");
        QTest::newRow("one digit of minutes after hours") << QByteArray("1:2:03");
    }
    void refusesTimesThatAreNone()
    {
        QFETCH(QByteArray, cell);
        const Series series = Series::check("t,U1\n" + cell + ",1\n", {});
        // Ends the slot when there is no fault, so the next line does not read an absent one.
        QVERIFY(series.fault);
        QCOMPARE(series.fault->code, SeriesFault::Code::BadTime);
    }

    // Rows and columns count from 1 and the header is row 1. A fault that belongs to the whole
    // series has 0 for both.
    void refusesWithItsTrueReasonAndPlace_data()
    {
        using Code = SeriesFault::Code;
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Code>("code");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("terminal escapes in a time")
            << QByteArray("t,U1\n\"\x1b]0;HACKED\x07\",1\n") << Code::BadTime << 2 << 1;
        // The length keeps the NUL in the data, where a plain literal would end. The cell is "U",
        // NUL, "2", and must not pass for U or U2.
        QTest::newRow("a NUL in a header cell")
            << QByteArray("U1,U\0002\n1,2\n", 12) << Code::NoChannel << 1 << 2;
        // The last digit is written \x32 because a plain 2 would be taken into the escape before
        // it.
        QTest::newRow("a byte order mark inside a cell")
            << QByteArray("U1,U2\n1,\xEF\xBB\xBF\x32\n") << Code::ByteOrderMark << 2 << 2;
        QTest::newRow("a cell that is not UTF-8")
            << QByteArray("U1,U2\n1,\xFF\n") << Code::NotUtf8 << 2 << 2;
        // One second over the limit of 365 days, 31536000 s.
        QTest::newRow("t over its limit")
            << QByteArray("t,U1\n31536001,1\n") << Code::BadTime << 2 << 1;
        // The limit itself is accepted: the fault is in row 3, where the time falls back to 2, and
        // not in row 2.
        QTest::newRow("t at its limit is a time")
            << QByteArray("t,U1\n31536000,1\n2,1\n") << Code::TimeGoesBack << 3 << 1;
        QTest::newRow("t after a channel")
            << QByteArray("U1,t\n1,0\n") << Code::TimeNotFirst << 1 << 2;
        // `time` is a wall clock in a journal. Without a journal's columns it is a second time
        // column, and that is out of place after t.
        QTest::newRow("time after t, outside a journal")
            << QByteArray("t,time,U1\n0,0,1\n") << Code::TimeNotFirst << 1 << 2;
        QTest::newRow("t in minutes")
            << QByteArray("t (min),U1\n0,1\n") << Code::TimeUnit << 1 << 1;
        // Any other column that is neither a time nor a channel is refused by name.
        QTest::newRow("a time with a word after it")
            << QByteArray("time of day,U1\n0,1\n") << Code::NoChannel << 1 << 1;
        // The second naming is the one reported, in column 3.
        QTest::newRow("a channel named twice")
            << QByteArray("U1,U2,U1\n1,2,3\n") << Code::NamedTwice << 1 << 3;
        // Rows are counted as records and not as lines: the header takes two lines and is row 1,
        // so the short row, on the file's fourth line, is row 3. Column 2 is the cell it lacks.
        QTest::newRow("rows after a header cell of two lines")
            << QByteArray("\"U1\n\",U2\n1,2\n3\n") << Code::RowWidth << 3 << 2;
        // Row 2 is short, and row 3 opens a quote that is not closed. The first fault in the
        // file's order is the one told.
        QTest::newRow("an error stops the reading: the broken quote later is not reached")
            << QByteArray("U1,U2\n1\n\"") << Code::RowWidth << 2 << 2;
        // After a closing quote only a separator or the end of the row may follow.
        QTest::newRow("a broken quote") << QByteArray("U1,U2\n1,\"2\"x\n") << Code::Csv << 2 << 2;
        // Two cells are too many, and the place is that of the first, the third in the row.
        QTest::newRow("a row with more cells than the header, found at the first too many")
            << QByteArray("U1,U2\n1,2,3,4\n") << Code::RowTooWide << 2 << 3;
        // One time, 16 channels and a journal's 4 columns make 21. The comma at the end adds a
        // 22nd, which counts although it is empty.
        QTest::newRow("a header longer than t, every channel and a journal's columns")
            << QByteArray("t,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,time,message,bytes,"
                          "outcome,\n")
            << Code::HeaderTooWide << 1 << 22;
        // Nine digits: a value of this length is refused by the check, before anything could be
        // sent.
        QTest::newRow("a value that cannot be sent")
            << QByteArray("U1\n123456789\n") << Code::BadValue << 2 << 1;
        // A header without rows and a file without a header are told apart by their codes.
        QTest::newRow("a header alone") << QByteArray("U1,U2\n") << Code::NoStep << 0 << 0;
        QTest::newRow("nothing at all") << QByteArray("") << Code::Empty << 0 << 0;
    }
    void refusesWithItsTrueReasonAndPlace()
    {
        QFETCH(QByteArray, file);
        const Series series = Series::check(file, {});
        QVERIFY(series.fault);
        QTEST(series.fault->code, "code");
        QTEST(series.fault->row, "row");
        QTEST(series.fault->column, "column");
    }

    // The sentences, with the cell's facts echoed safely.
    void tellsTheFaultInWords_data()
    {
        // These go through shown(), so they cover the text made from code, place and cell
        // together.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        // Control characters are written out as \x1b and \x07, so printing the error does not pass
        // them on to the terminal.
        QTest::newRow("terminal escapes in a cell are shown escaped")
            << QByteArray("t,U1\n\"\x1b]0;HACKED\x07\",1\n")
            << "row 2, column 1: \"\\x1b]0;HACKED\\x07\" is no time; a time is in seconds, such "
               "as 2.5, or [h:]mm:ss, such as 01:30 or 00:00:01.5.";
        // The NUL is shown as \x00 and the 2 after it is the cell's own; the sentence goes on to
        // its end.
        QTest::newRow("a NUL in a header cell does not cut the message")
            << QByteArray("U1,U\0002\n1,2\n", 12)
            << "row 1, column 2: \"U\\x002\" is no channel; the header names channels U1-U4, "
               "I1-I4, T1-T4, H1-H4, after an optional time column (t, time or t [s]).";
        QTest::newRow("a byte order mark inside a cell")
            << QByteArray("U1,U2\n1,\xEF\xBB\xBF\x32\n")
            << "row 2, column 2: the cell holds a byte order mark (U+FEFF), an invisible mark "
               "that a file pasted together from two may carry; delete it.";
        QTest::newRow("t over its limit")
            << QByteArray("t,U1\n31536001,1\n")
            << "row 2, column 1: 31536001 is over the limit: a time goes up to 31536000 s (365 "
               "days).";
        QTest::newRow("a time column in another unit")
            << QByteArray("t [ms],U1\n0,1\n")
            << "row 1, column 1: \"t [ms]\": a time column is in seconds or [h:]mm:ss; name it "
               "t, time or t [s].";
        // The heading is echoed as the file has it, "Time", and not in the form it was compared
        // in.
        QTest::newRow("a time column after a channel")
            << QByteArray("U1,Time\n1,0\n")
            << "row 1, column 2: \"Time\" names the time column, which must be the first.";
        QTest::newRow("the time goes back")
            << QByteArray("t,U1\n31536000,1\n2,1\n") << "row 3, column 1: the time goes back.";
        QTest::newRow("a row too short")
            << QByteArray("U1,U2\n1\n\"")
            << "row 2, column 2: the row has 1 cells; the header has 2.";
        // Gives no count for the row, because the reading stops at the first cell too many.
        QTest::newRow("a row with more cells than the header")
            << QByteArray("U1,U2\n1,2,3,4\n")
            << "row 2, column 3: the row has more cells than the header's 2.";
        QTest::newRow("a header longer than t, every channel and a journal's columns")
            << QByteArray("t,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,time,message,bytes,"
                          "outcome,\n")
            << "row 1, column 22: the header has more cells than a time, the 16 channels and the "
               "journal's 4 columns.";
        // With no row and column to name, the sentence begins without a place.
        QTest::newRow("a header alone")
            << QByteArray("U1\n") << "the series has a header but no step.";
        QTest::newRow("nothing at all")
            << QByteArray("") << "the series is empty: it needs a header row of channels.";
    }
    void tellsTheFaultInWords()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        // One entry and nothing else: a series that is refused yields no steps, not even those
        // before the fault.
        QCOMPARE(shown(file), QStringList{"error: " + error});
    }

    // A million rows show that the counts and times hold for a series far longer than the others
    // here.
    void checksALargeSeriesOneRowAtATime()
    {
        // What the check keeps of a long series: its counts and times, read row after row.
        QByteArray csv = "t,U1\n";
        // The row's number is its time in seconds, from 0 to 999999, which stays below the limit
        // of 31536000.
        for (int row = 0; row < 1'000'000; ++row)
            csv += QByteArray::number(row) + ",1\n";
        const Series series = Series::check(csv, {});
        QVERIFY2(series.ok(), qPrintable(series.error()));
        QCOMPARE(series.stepCount, 1'000'000);
        // One less than the number of steps, as the first is due at 0.
        QCOMPARE(series.lastDue, 999'999s);
        // The rows are evenly spaced, so the shortest gap is the 1 s between any two neighbours.
        QCOMPARE(series.shortestStep, std::optional<Microseconds>(1s));
    }
};

// As in the other test, a main() without a display and the moc output for the class above.
QTEST_GUILESS_MAIN(TestSeries)
#include "tst_series.moc"
