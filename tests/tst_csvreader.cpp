// The CSV reader that rs232-send --play reads series with, against RFC 4180's cases.
#include "CsvTable.h"

#include <QTest>

using Fields = std::vector<std::string>;

namespace {

// Records as "row:field|field", one per entry, or the error as "error row:column message".
QStringList shown(const CsvTable &table)
{
    // A record without fields and one with a single empty field both show as just the row and a
    // colon, so the expected lists cannot tell them apart.
    QStringList out;
    for (const CsvRecord &record : table.records) {
        QStringList fields;
        for (const std::string &field : record.fields)
            fields << QString::fromStdString(field);
        // The field text goes in last, so a percent sign and digit inside it are not taken for a
        // place marker.
        out << QString("%1:%2").arg(record.row).arg(fields.join('|'));
    }
    if (table.error)
        out << QString("error %1:%2 %3")
                   .arg(table.error->row)
                   .arg(table.error->column)
                   .arg(QString::fromStdString(csvErrorText(*table.error)));
    return out;
}

} // namespace

// faults steps a CsvReader itself and compares the error value, while the other two tests compare
// the whole result of readCsv as shown text, records and error together.
class TestCsvReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void faults_data()
    {
        using Code = CsvError::Code;
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<CsvError>("fault");
        QTest::newRow("text after a quote")
            << QByteArray("a\n\"x\"y") << 0 << CsvError{2, 1, Code::TextAfterQuote};
        // The column counts fields, not characters: the quote is the fourth character but lies in
        // field 2.
        QTest::newRow("a quote inside")
            << QByteArray("a,b\"c") << 0 << CsvError{1, 2, Code::QuoteInPlainField};
        // The fault is placed where the quoted field opens, not at the end of the text.
        QTest::newRow("never ends")
            << QByteArray("a,\"b\n") << 0 << CsvError{1, 2, Code::UnendedQuote};
        QTest::newRow("one field too many")
            << QByteArray("a,b\nc,d,e") << 2 << CsvError{2, 3, Code::TooManyFields};
        // The last comma opens a third field, which breaks the limit of 2 although it is empty.
        QTest::newRow("a last empty field too many")
            << QByteArray("a,b,") << 2 << CsvError{1, 3, Code::TooManyFields};
    }
    void faults()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, limit);
        QFETCH(CsvError, fault);
        CsvReader reader(std::string_view(text.constData(), std::size_t(text.size())), ',');
        if (limit > 0)
            reader.limitFields(std::size_t(limit));
        CsvRecord record;
        // The loop passes the good records before the fault, such as row 1 of the first case, and
        // ends when next returns false.
        while (reader.next(record)) {
        }
        // A failed QVERIFY leaves the slot, so the next line does not dereference an absent error.
        QVERIFY(reader.error());
        QCOMPARE(*reader.error(), fault);
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("CRLF records")
            << QByteArray("a,b\r\nc,d\r\n") << QStringList{"1:a|b", "2:c|d"};
        QTest::newRow("LF, no final break")
            << QByteArray("a,b\nc,d") << QStringList{"1:a|b", "2:c|d"};
        QTest::newRow("empty fields") << QByteArray(",,\n,x\n") << QStringList{"1:||", "2:|x"};
        // The break inside the quotes adds no row, so the following record is row 2, and the CRLF
        // stays in the field as it stands.
        QTest::newRow("quoted comma, break and quote")
            << QByteArray("\"1,5\",\"two\r\nlines\",\"say \"\"hi\"\"\"\nnext\n")
            << QStringList{"1:1,5|two\r\nlines|say \"hi\"", "2:next"};
        QTest::newRow("a quoted empty field") << QByteArray("\"\",a\n") << QStringList{"1:|a"};
        // The record a is row 1, the two blank lines take rows 2 and 3, and b is row 4.
        QTest::newRow("blank lines hold no record but count")
            << QByteArray("a\n\n\r\nb\n") << QStringList{"1:a", "4:b"};
        // The last hex escape ends at U because that is no hex digit; a header starting with A to
        // F would be swallowed by it.
        QTest::newRow("byte order mark")
            << QByteArray("\xEF\xBB\xBFU1\n1\n") << QStringList{"1:U1", "2:1"};
        QTest::newRow("spaces are kept") << QByteArray(" a , b\n") << QStringList{"1: a | b"};
        QTest::newRow("lone CRs end records, as old Mac files have it")
            << QByteArray("a,b\rc,d\r\re\r") << QStringList{"1:a|b", "2:c|d", "4:e"};
        QTest::newRow("a quoted lone CR stays in the field")
            << QByteArray("\"a\rb\"\n") << QStringList{"1:a\rb"};
        QTest::newRow("a trailing separator is an empty last field")
            << QByteArray("a,") << QStringList{"1:a|"};
        QTest::newRow("nothing") << QByteArray("") << QStringList{};
        // The faulty record is kept, but b is not shown in it; in the next case the quoted a had
        // already closed and does show.
        QTest::newRow("a quote inside a plain field")
            << QByteArray("a\nb\"c\n")
            << QStringList{"1:a",
                           "2:", "error 2:1 a quote inside a field that does not start with one"};
        QTest::newRow("text after the closing quote")
            << QByteArray("x,\"a\"b\n")
            << QStringList{"1:x|a", "error 1:2 text after the closing quote"};
        // A spreadsheet shows a cell of two lines in one row, so the next row is row 2.
        QTest::newRow("a quote that never ends, after a field of two lines")
            << QByteArray("\"a\nb\"\n\"c\n")
            << QStringList{"1:a\nb", "2:", "error 2:1 a quoted field that never ends"};
    }
    void reads()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(shown(readCsv(std::string_view(text.constData(), text.size()))), expected);
    }

    void readsOtherSeparators_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("semicolons, decimal commas kept")
            << QByteArray("t;U1\r\n0,5;\"1;2\"\r\n") << QStringList{"1:t|U1", "2:0,5|1;2"};
        QTest::newRow("tabs, as Unicode text has them")
            << QByteArray("U1\tU2\n1,5\t2\n") << QStringList{"1:U1|U2", "2:1,5|2"};
        QTest::newRow("a quoted header cell holds no separator")
            << QByteArray("\"U1,x\";U2\n1;2\n") << QStringList{"1:U1,x|U2", "2:1|2"};
        // The header holds no separator, so the semicolon in row 2 does not count and 1;5 stays
        // one field.
        QTest::newRow("a single column has commas")
            << QByteArray("U1\n1;5\n") << QStringList{"1:U1", "2:1;5"};
    }
    void readsOtherSeparators()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        const std::string_view view(text.constData(), text.size());
        QCOMPARE(shown(readCsv(view, csvSeparator(view))), expected);
    }
};

// The class has Q_OBJECT in a .cpp, so the moc output must be included below it, where the class
// is already defined.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
