// rs232-tester.exe's help, version and usage errors: printed where they were asked for, with
// their exit status and no box, and a box only for a start with no console at all.
#include <QProcess>
#include <QTest>

#include <windows.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A run with standard output and error redirected to pipes, as a script that keeps the text
// has it. A box that waits for OK would hold it: the bound ends such a wait.
Run runTester(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(RS232_TESTER), arguments);
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish: it waits for something")};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

struct FoundBox
{
    DWORD process = 0;
    HWND box = nullptr;
};

// A message box of the process: a top-level dialog, of the window class that boxes have.
BOOL CALLBACK findBox(HWND window, LPARAM found)
{
    auto *box = reinterpret_cast<FoundBox *>(found);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner != box->process || std::wstring(className) != L"#32770")
        return TRUE;
    box->box = window;
    return FALSE;
}

// All the text of a box's controls, the message among them.
BOOL CALLBACK collectText(HWND control, LPARAM text)
{
    wchar_t buffer[4096] = {};
    GetWindowTextW(control, buffer, 4096);
    *reinterpret_cast<QString *>(text) += QString::fromWCharArray(buffer) + QLatin1Char('\n');
    return TRUE;
}

} // namespace

class TestConsoleWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersGoToRedirectedOutput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version")
            << QStringList{"--version"} << 0 << "rs232-tester " PROJECT_VERSION "\r\n"
            << "";
        QTest::newRow("an unknown option is a usage error")
            << QStringList{"--bogus"} << 2 << ""
            << "rs232-tester: Unknown option 'bogus'.\r\nTry rs232-tester --help.\r\n";
        QTest::newRow("--journal without its file is a usage error")
            << QStringList{"--journal"} << 2 << ""
            << "rs232-tester: Missing value after '--journal'.\r\nTry rs232-tester --help.\r\n";
    }
    void answersGoToRedirectedOutput()
    {
        QFETCH(QStringList, arguments);
        const Run run = runTester(arguments);
        QTEST(run.exitCode, "exitCode");
        QTEST(run.out, "out");
        QTEST(run.err, "err");
    }

    void helpGoesToRedirectedOutput()
    {
        const Run run = runTester({"--help"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QVERIFY2(run.out.contains("--journal <FILE>") && run.out.contains("--version") &&
                     run.out.endsWith("\r\n"),
                 qPrintable(run.out));
    }

    // Explorer starts a program with no console and no standard handles: only then a box.
    // This suite lets its own console go first, so that the program finds none to attach to.
    // The program runs on a desktop of its own, which Wine makes on this suite's display,
    // whatever display the prefix's first desktop had.
    void aStartWithNoConsoleShowsABox()
    {
        FreeConsole();
        std::wstring desktopName = L"rs232-box-" + std::to_wstring(GetCurrentProcessId());
        const HDESK desktop =
            CreateDesktopW(desktopName.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        QVERIFY(desktop);
        std::wstring command = L"\"" + QString(RS232_TESTER).toStdWString() + L"\" --version";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.lpDesktop = desktopName.data();
        PROCESS_INFORMATION started{};
        QVERIFY(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                               nullptr, nullptr, &startup, &started));
        CloseHandle(started.hThread);
        FoundBox found{started.dwProcessId, nullptr};
        QTRY_VERIFY_WITH_TIMEOUT(
            (EnumDesktopWindows(desktop, findBox, reinterpret_cast<LPARAM>(&found)), found.box),
            30'000);
        // The box is listed before its text is in it.
        const auto boxText = [&found] {
            QString text;
            EnumChildWindows(found.box, collectText, reinterpret_cast<LPARAM>(&text));
            return text;
        };
        QString text;
        const bool versionShown = QTest::qWaitFor(
            [&] { return (text = boxText()).contains("rs232-tester " PROJECT_VERSION); }, 30'000);
        PostMessageW(found.box, WM_COMMAND, IDOK, 0);
        const DWORD waited = WaitForSingleObject(started.hProcess, 30'000);
        DWORD exitCode = STILL_ACTIVE;
        GetExitCodeProcess(started.hProcess, &exitCode);
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(started.hProcess, 1);
        CloseHandle(started.hProcess);
        CloseDesktop(desktop);
        QVERIFY2(versionShown, qPrintable(text));
        QCOMPARE(waited, DWORD(WAIT_OBJECT_0));
        QCOMPARE(exitCode, DWORD(0));
    }
};

QTEST_GUILESS_MAIN(TestConsoleWindows)
#include "tst_console_win.moc"
