// The bytes of a value where UTF-8 is Windows' ANSI code page, as on a system with "Use Unicode
// UTF-8 for worldwide language support" set: this suite's manifest asks for it
// (activeCodePage), and Windows 10 and Wine give it to the suite alone. Wine converts to UTF-8
// with flags that Windows refuses for it (WC_NO_BEST_FIT_CHARS), so here the suite sees what
// the UTF-8 branch decides, not that Windows needs the branch at all.
#include "ValueText.h"

#include <QTest>

#include <windows.h>

class TestValueTextUtf8 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCOMPARE(GetACP(), static_cast<UINT>(CP_UTF8)); }

    // In UTF-8 only ASCII is one byte: a letter that code page 1252 has in one byte is two
    // here, and the device would take them for two characters.
    void onlyAsciiHasOneByte_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("digits and a point") << "12.5" << true;
        QTest::newRow("every printable ASCII character")
            << " !\"#$%&'()*+,-./0123456789:;<=>?@AZ[\\]^_`az{|}~" << true;
        QTest::newRow("a letter of code page 1252") << "5\u00e9" << false;
        QTest::newRow("the euro sign") << "1\u20ac" << false;
        QTest::newRow("a letter of no 8-bit code page") << "1\u4e2d" << false;
        QTest::newRow("a character beyond the BMP") << "1\U0001F600" << false;
    }
    void onlyAsciiHasOneByte()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        const std::optional<QByteArray> bytes = valueBytes(text);
        QCOMPARE(bytes.has_value(), taken);
        if (taken)
            QCOMPARE(*bytes, text.toLatin1());
    }
};

QTEST_GUILESS_MAIN(TestValueTextUtf8)
#include "tst_valuetext_utf8_win.moc"
