// rs232-tester --journal, driven as the operator drives the window, with a pty as the device;
// then the journal played by rs232-send into another pty.
#include "Bytes.h"
#include "Controls.h"
#include "ErrorBoxCatcher.h"
#include "JournalFiles.h"
#include "PtyDevice.h"
#include "Unit1.h"
#include "WindowJournal.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// A shown window with no listed ports whose messages go to a new journal `name`.
struct JournalledWindow
{
    // Members are built from the top down and destroyed from the bottom up. The folder must come
    // first: the path is made from it, and it has to outlast the journal file inside it.
    QTemporaryDir dir;
    QString path;
    ErrorBoxCatcher errors;
    // Null when startJournal fails. Declared ahead of the window so that it is destroyed after it:
    // recordMessages gets a reference to this journal, and the window can still report messages as
    // it closes.
    std::unique_ptr<Journal> journal;
    TForm1 window{[] {
        return PortListText();
    }};

    explicit JournalledWindow(const QString &name)
        : path(dir.filePath(name))
        , journal(startJournal(path))
    {
        // A failed start still leaves a shown window, but one that records nothing, so each test
        // checks the journal before it relies on rows.
        if (journal)
            recordMessages(window, *journal);
        window.show();
    }
};

} // namespace

// The tests share no fixture: each makes its own folder, and its own window and pty where it needs
// them. Only process-wide settings, such as the file size limit, could leak from one test into the
// next.
class TestWindowJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatTheWindowSentPlaysBackByteForByte()
    {
        JournalledWindow s("afternoon.csv");
        QVERIFY(s.journal);
        TForm1 &window = s.window;
        const QString &path = s.path;
        ErrorBoxCatcher &errors = s.errors;
        PtyDevice device;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto click = [&window](const char *name) {
            QTest::mouseClick(window.findChild<QPushButton *>(name), Qt::LeftButton);
        };
        const auto edit = [&window](int number) {
            return window.findChild<QLineEdit *>(QString("Edit%1").arg(number));
        };

        QTest::keyClicks(findPortBox(window)->lineEdit(), device.slavePath());
        click("OpenRS");
        QVERIFY2(errors.boxes().isEmpty(), qPrintable(errors.texts().join('\n')));

        // Channel 2 goes out as the byte 0x01, one less than its number, followed by the text as
        // typed. In the row the value stands in the second value column, and the bytes follow in
        // hex.
        QTest::keyClicks(edit(2), "12.5");
        click("Button2");
        const QByteArray u2 = bytes({0x01, '1', '2', '.', '5'});
        QCOMPARE(device.expectExactly(u2), QString());
        QCOMPARE(rowsWithoutTimes(fileContents(path)),
                 QStringList{"U2,,12.5,,,,,,,,,,,,,,,01 31 32 2e 35,sent"});

        // Quotes, a comma, spaces and letters of the code page beyond ASCII, as typed.
        const QStringList values{"12.5",  "say \"x\"", "1,5",      " -3.5", "25°", "µA",
                                 "7",     "8",         "9",        "10",    "11",  "12",
                                 "Ä Ö Ü", "",          "abcdefgh", "99"};
        // The field still holds 12.5 from the first send, which would otherwise be mixed with the
        // new text.
        edit(2)->clear();
        for (int k = 1; k <= 16; ++k)
            typeText(edit(k), values[k - 1]);
        click("Button17");
        // The expected message is one zero byte and then the sixteen values end to end with no
        // separators, so the empty fourteenth adds nothing. On the line "°" is the single Latin-1
        // byte 0xB0, while the journal text compared below is UTF-8.
        QByteArray sendAll(1, '\0');
        for (const QString &value : values)
            sendAll += value.toLatin1();
        QCOMPARE(device.expectExactly(sendAll), QString());
        // Sending all sixteen channels is one message and so adds one row, not sixteen.
        QCOMPARE(rowsWithoutTimes(fileContents(path)).size(), 2);
        QVERIFY2(
            fileContents(path).contains(",Send all,12.5,\"say \"\"x\"\"\",\"1,5\", -3.5,25°,µA,"),
            fileContents(path).constData());

        click("Button18");
        QCOMPARE(device.expectExactly(bytes({0x11})), QString());
        QCOMPARE(rowsWithoutTimes(fileContents(path)).size(), 3);

        // With the port closed, a click still makes a row: it has the bytes that would have gone
        // out, and the error in place of "sent".
        click("CloseRS");
        click("Button1");
        QCOMPARE(errors.texts(), QStringList{"No port is open."});
        // value(3) gives an empty string if the fourth row is absent, so the comparison fails
        // cleanly instead of indexing past the end.
        QCOMPARE(rowsWithoutTimes(fileContents(path)).value(3),
                 QString("U1,12.5,,,,,,,,,,,,,,,,00 31 32 2e 35,No port is open."));

        PtyDevice replay;
        QProcess send;
        send.start(RS232_SEND, {"--port", replay.slavePath(), "--play", path});
        // The three sent messages must arrive in order with nothing between or after them; the
        // unsent fourth adds no bytes. The longer wait leaves time for the other process to start.
        QCOMPARE(replay.expectExactly(u2 + sendAll + bytes({0x11}), 5000ms), QString());
        // It may have ended while the window's events went on during the read.
        QVERIFY(send.state() == QProcess::NotRunning || send.waitForFinished(10'000));
        const QString err = QString::fromUtf8(send.readAllStandardError());
        QVERIFY2(send.exitCode() == 0, qPrintable(err));
        // The fourth message is called row 5, as it is when the header line counts as row 1.
        // Skipping it leaves the exit code at 0.
        QCOMPARE(err, QString("rs232-send: row 5 skipped: it was not sent: No port is open.\n"));
    }

    // A row's t is when its write began, not when the write returned: the window says when
    // it begins, and the test's clock moves on while the write is under way.
    void aRowIsStampedWhenItsWriteBegan()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        // The journal's clock reads this variable by reference, so it is declared before the
        // journal and moves only when the test moves it.
        std::chrono::microseconds steady{1s};
        const JournalClock clock{[&steady] { return steady; },
                                 [] {
                                     return QDateTime::currentDateTime();
                                 }};
        MadeObject<Journal> opened = Journal::open(path, clock);
        QVERIFY2(opened.made, qPrintable(opened.error));
        ErrorBoxCatcher errors;
        TForm1 window{[] {
            return PortListText();
        }};
        recordMessages(window, *opened.made);
        // Connected after recordMessages on purpose: Qt calls slots in the order they were
        // connected, so the journal can read the clock on this signal before the 30 ms are added.
        QObject::connect(&window, &TForm1::writeBeginning, &window, [&steady] { steady += 30ms; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PtyDevice device;
        QTest::keyClicks(findPortBox(window)->lineEdit(), device.slavePath());
        QTest::mouseClick(findButton(window, "OpenRS"), Qt::LeftButton);
        QTest::mouseClick(findButton(window, "Button18"), Qt::LeftButton);
        QCOMPARE(device.expectExactly(bytes({0x11})), QString());
        steady += 2s;
        QTest::mouseClick(findButton(window, "Button18"), Qt::LeftButton);
        QCOMPARE(device.expectExactly(bytes({0x11})), QString());
        QCOMPARE(errors.texts(), QStringList{});
        // The first write begins at 1.000 s and moves the clock to 1.030; two more seconds make it
        // 3.030 when the second begins. Counted from 1.000, that is 0.000 and 2.030. Stamps taken
        // on return would be 0.030 and 2.060 from the same zero.
        QCOMPARE(journalRows(fileContents(path), 0, 1), (QStringList{"0.000", "2.030"}));
    }

    // A full disk, as the system reports it: past the size limit a write fails (EFBIG).
    void aRowThatCannotBeWrittenIsShownBeforeTheSendsOwnError()
    {
        JournalledWindow s("journal.csv");
        QVERIFY(s.journal);
        const QString &path = s.path;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG instead.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        // The limit equals the file's present size, so even one more byte is refused. Only the
        // soft limit is lowered, which lets the test raise it again without privileges.
        limited.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size());
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QTest::mouseClick(findButton(s.window, "Button18"), Qt::LeftButton);
        // Told once: the next message that cannot be journaled shows only its own error.
        QTest::mouseClick(findButton(s.window, "Button18"), Qt::LeftButton);
        // Both settings are put back before the texts are compared, because a failing QCOMPARE
        // returns at once and would leave them in force for the following tests.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(s.errors.texts(),
                 (QStringList{QString("Cannot write the journal %1: File too large. The sending "
                                      "goes on; its rows are left out of the journal until it can "
                                      "be written again.")
                                  .arg(path),
                              "No port is open.", "No port is open."}));
        // With the limit lifted this row can be written. The notice counts the two rows lost above
        // and comes before the click's own error; mid(3) passes over the three earlier boxes.
        QTest::mouseClick(findButton(s.window, "Button18"), Qt::LeftButton);
        QCOMPARE(
            s.errors.texts().mid(3),
            (QStringList{
                QString("The journal %1 is written again; 2 rows were left out of it.").arg(path),
                "No port is open."}));
    }

    // An empty name would start the window with no journal kept, which the operator asked for.
    void anEmptyJournalNameIsAUsageError()
    {
        // Run as a separate process because the result is an exit code and text on standard error.
        // The offscreen platform needs no display.
        QProcess tester;
        tester.start(RS232_TESTER, {"-platform", "offscreen", "--journal", ""});
        QVERIFY(tester.waitForFinished(20'000));
        // Checked first, since an exit code means nothing after a crash.
        QCOMPARE(tester.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tester.exitCode(), 2);
        // Qt may warn of its own first, such as of a missing runtime folder.
        const QString err = QString::fromUtf8(tester.readAllStandardError());
        QVERIFY2(err.endsWith("rs232-tester: --journal takes a file name, or - for standard "
                              "output.\n"),
                 qPrintable(err));
    }

    void aJournalThatCannotBeOpenedStopsTheStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("in a missing folder") << "missing/journal.csv"
                                             << "No such file or directory.";
        // An ordinary open of a FIFO for writing waits until something reads it, so without a
        // refusal the start could hang here.
        QTest::newRow("a FIFO, which nothing may read")
            << "fifo"
            << "it is a FIFO (named pipe), not a regular file. Name a file, or - for "
               "standard output.";
    }
    void aJournalThatCannotBeOpenedStopsTheStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        ErrorBoxCatcher errors;
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Only this case needs something on disk; the other relies on its folder never being made.
        if (name == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // startJournal returns null and shows the reason itself, so exactly one box is expected.
        QVERIFY(!startJournal(path));
        QCOMPARE(errors.texts(),
                 QStringList{QString("Cannot open the journal %1: %2").arg(path, reason)});
    }
};

QTEST_MAIN(TestWindowJournal)
#include "tst_windowjournal.moc"
