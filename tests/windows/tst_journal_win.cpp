// The journal on Windows, under Wine: laid out for the user's spreadsheet (a UTF-8 byte order
// mark, CRLF, the list separator of the user's settings), kept so when it goes on, played
// back byte for byte with rs232-send.exe against a pty lent as a COM port, from either system;
// and its errors, in the system's words, with one full stop.
#include "JournalFiles.h"
#include "RemoteDevice.h"
#include "SendRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace std::chrono_literals;

namespace {

// The user's list separator, set as the Region settings set it, for one test.
class ListSeparator
{
public:
    explicit ListSeparator(const wchar_t *separator)
    {
        wchar_t before[8] = {};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, before, 8);
        m_before = before;
        m_set = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, separator);
    }
    ~ListSeparator() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, m_before.c_str()); }
    ListSeparator(const ListSeparator &) = delete;
    ListSeparator &operator=(const ListSeparator &) = delete;
    bool set() const { return m_set; }

private:
    std::wstring m_before;
    bool m_set = false;
};

const QByteArray header = "t,time,message,U1,U2,U3,U4,I1,I2,I3,I4,T1,T2,T3,T4,H1,H2,H3,H4,"
                          "bytes,outcome";

QByteArray windowsHeader(char separator)
{
    return "\xEF\xBB\xBF" + QByteArray(header).replace(',', separator) + "\r\n";
}

// The messages of the journal's runs, and the bytes they are on the wire.
const QStringList firstRun{"U2=12.5", "T1=25°"};
const QStringList secondRun{"--all", "U1=1,5", "H4=-3"};
const QByteArray firstBytes = QByteArray("\x01"
                                         "12.5\x08"
                                         "25\xB0",
                                         9);
const QByteArray secondBytes = QByteArray("\x00"
                                          "1,5-3",
                                          6);

// A row as the journal writes it on Linux: the cells up to the last value, then the rest.
QByteArray linuxRow(QByteArrayList cells, const QByteArray &bytes)
{
    while (cells.size() < 3 + 16)
        cells << QByteArray();
    return cells.join(',') + ',' + bytes + ",sent\n";
}

} // namespace

class TestJournalWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!RemoteDevice::portName().isEmpty(), "needs a port from rs232-devicehost");
    }

    void aJournalIsLaidOutForTheUsersSpreadsheet_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<char>("separator");
        QTest::newRow("a semicolon, as in Polish and German") << ";" << ';';
        QTest::newRow("a comma, as in English") << "," << ',';
    }
    void aJournalIsLaidOutForTheUsersSpreadsheet()
    {
        QFETCH(QString, setting);
        QFETCH(char, separator);
        const ListSeparator listSeparator(reinterpret_cast<const wchar_t *>(setting.utf16()));
        QVERIFY(listSeparator.set());
        QTemporaryDir folder;
        const QString journal = folder.filePath("journal.csv");
        RemoteDevice device;
        Run run =
            runSend(QStringList{"--port", device.portName(), "--journal", journal} + firstRun);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(device.expectExactly(firstBytes), QString());

        const QByteArray text = fileContents(journal);
        QVERIFY2(text.startsWith(windowsHeader(separator)), text.constData());
        const QList<QByteArray> lines = text.mid(windowsHeader(separator).size()).split('\n');
        QCOMPARE(lines.size(), 3); // two rows, each ending in CRLF
        const QByteArray s(1, separator);
        QVERIFY2(lines[0].endsWith(s + "U2" + s + s + "12.5" + s.repeated(15) + "01 31 32 2e 35" +
                                   s + "sent\r"),
                 lines[0].constData());
        QVERIFY2(lines[1].contains(s + "T1" + s + s.repeated(8) + "25\xC2\xB0" + s),
                 lines[1].constData());

        // Played back, byte for byte.
        run = runSend({"--port", device.portName(), "--play", journal});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(device.expectExactly(firstBytes), QString());
    }

    // A journal goes on in its own layout, whatever the setting is now, or the system it was
    // started on.
    void appendingKeepsTheLayoutTheJournalStartedWith_data()
    {
        QTest::addColumn<QByteArray>("started"); // empty: by rs232-send.exe with ';'
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<char>("separator");
        QTest::newRow("started on Windows with semicolons")
            << QByteArray() << QByteArray("\r\n") << ';';
        QTest::newRow("started on Linux: commas, LF, no byte order mark")
            << header + '\n' +
                   linuxRow({"0.000", "2026-12-24T08:00:00.000+01:00", "U2", "", "12.5"},
                            "01 31 32 2e 35") +
                   linuxRow({"0.200", "2026-12-24T08:00:00.200+01:00", "T1", "", "", "", "", "", "",
                             "", "", "25\xC2\xB0"},
                            "08 32 35 b0")
            << QByteArray("\n") << ',';
    }
    void appendingKeepsTheLayoutTheJournalStartedWith()
    {
        QFETCH(QByteArray, started);
        QFETCH(QByteArray, lineEnd);
        QFETCH(char, separator);
        QTemporaryDir folder;
        const QString journal = folder.filePath("journal.csv");
        RemoteDevice device;
        if (started.isEmpty()) {
            const ListSeparator semicolon(L";");
            const Run run =
                runSend(QStringList{"--port", device.portName(), "--journal", journal} + firstRun);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QCOMPARE(device.expectExactly(firstBytes), QString());
        } else {
            writeFile(journal, started);
        }
        {
            const ListSeparator comma(L",");
            const Run run =
                runSend(QStringList{"--port", device.portName(), "--journal", journal} + secondRun);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QCOMPARE(device.expectExactly(secondBytes), QString());
        }
        const QByteArray text = fileContents(journal);
        QCOMPARE(text.count("t" + QByteArray(1, separator) + "time"), 1);
        QCOMPARE(text.count("\xEF\xBB\xBF"), started.isEmpty() ? 1 : 0);
        QCOMPARE(text.count(lineEnd), 4);
        QCOMPARE(text.count('\n'), 4);
        QVERIFY2(text.endsWith(QByteArray(1, separator) + "00 31 2c 35 2d 33" +
                               QByteArray(1, separator) + "sent" + lineEnd),
                 text.constData());

        // The Linux rows are of another day: t would wait for it.
        const Run run =
            runSend({"--port", device.portName(), "--play", journal, "--every", "100ms"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(device.expectExactly(firstBytes + secondBytes), QString());
    }

    void journalErrorsEndInOneFullStop_data()
    {
        QTest::addColumn<QString>("name"); // in the test's folder
        QTest::newRow("a folder that does not exist") << "missing\\journal.csv";
        QTest::newRow("a folder") << "folder";
    }
    void journalErrorsEndInOneFullStop()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("folder"));
        const QString journal = QDir::toNativeSeparators(folder.filePath(name));
        const Run run = runSend({"--port", "COM9", "--journal", journal, "--clear"});
        QCOMPARE(run.exitCode, 1);
        const QString said = run.err.trimmed();
        QVERIFY2(said.startsWith("rs232-send: Cannot open the journal " + journal + ": ") &&
                     said.endsWith('.') && !said.endsWith(".."),
                 qPrintable(said));
        qInfo("%s", qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestJournalWindows)
#include "tst_journal_win.moc"
