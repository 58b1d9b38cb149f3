// rs232-send.exe stopped from its console: Ctrl-Break and the closing of the console window
// end a play as Ctrl-C does. The events come as Windows brings them, on a thread that runs
// the system's console control routine inside the program.
#include "JournalFiles.h"
#include "RemoteDevice.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace std::chrono_literals;

namespace {

// How long Windows lets a program go on after its console closed, before it ends it.
constexpr int closingConsoleMs = 5000;

const QByteArray u2 = QByteArray("\x01"
                                 "12.5",
                                 5);

// Brings console event `event` to the process, as Windows does: a thread of the process that
// starts in the console control routine of the system's kernelbase.dll, which Windows loads at
// the same address in every process. When a closing console's routine returns, Windows ends
// the process there; so does this, when the process has not ended first: the thread then
// ends with the routine's answer, not with the process's exit status.
bool bringConsoleEvent(qint64 processId, DWORD event, DWORD exitStatus)
{
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    const HANDLE process =
        OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                        PROCESS_VM_WRITE | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE,
                    FALSE, static_cast<DWORD>(processId));
    if (!routine || !process)
        return false;
    const HANDLE thread = CreateRemoteThread(
        process, nullptr, 0, routine, reinterpret_cast<void *>(DWORD_PTR(event)), 0, nullptr);
    if (thread && event == CTRL_CLOSE_EVENT &&
        WaitForSingleObject(thread, closingConsoleMs) == WAIT_OBJECT_0) {
        DWORD answer = 0;
        GetExitCodeThread(thread, &answer);
        if (answer != exitStatus)
            TerminateProcess(process, STATUS_CONTROL_C_EXIT);
    }
    if (thread)
        CloseHandle(thread);
    CloseHandle(process);
    return thread != nullptr;
}

} // namespace

class TestStopWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!RemoteDevice::portName().isEmpty(), "needs a port from rs232-devicehost");
    }

    void aConsoleEventEndsAPlayAsCtrlCDoes_data()
    {
        QTest::addColumn<int>("event");
        QTest::newRow("Ctrl-C") << int(CTRL_C_EVENT);
        QTest::newRow("Ctrl-Break") << int(CTRL_BREAK_EVENT);
        QTest::newRow("the console window closed") << int(CTRL_CLOSE_EVENT);
    }
    void aConsoleEventEndsAPlayAsCtrlCDoes()
    {
        QFETCH(int, event);
        QTemporaryDir folder;
        const QString series = folder.filePath("series.csv");
        const QString journal = folder.filePath("journal.csv");
        writeFile(series, "U2\r\n12.5\r\n");
        RemoteDevice device;
        QProcess send;
        send.start(RS232_SEND, {"--port", device.portName(), "--play", series, "--every", "20ms",
                                "--loop", "--journal", journal});
        QVERIFY2(send.waitForStarted(), qPrintable(send.errorString()));
        // Playing: a few messages are through.
        const QByteArray first = device.read(3 * u2.size(), 20s);
        QCOMPARE(first, u2 + u2 + u2);

        QVERIFY(bringConsoleEvent(send.processId(), DWORD(event), 130));
        const bool ended = send.waitForFinished(closingConsoleMs);
        if (!ended)
            send.kill();
        QVERIFY2(ended, "still playing when Windows would have ended it");
        QCOMPARE(send.exitStatus(), QProcess::NormalExit);
        QCOMPARE(send.exitCode(), 130);
        const QString said = QString::fromUtf8(send.readAllStandardError());
        QVERIFY2(said.contains(QRegularExpression("rs232-send: stopped after \\d+ steps")),
                 qPrintable(said));

        // Whole messages only, and a journal row, complete, for each.
        const QByteArray all = first + device.readFor(300ms);
        QCOMPARE(all.size() % u2.size(), 0);
        QCOMPARE(all, u2.repeated(all.size() / u2.size()));
        const QByteArray rows = fileContents(journal);
        QVERIFY(rows.endsWith("\r\n"));
        QCOMPARE(rows.count(",sent\r\n") + rows.count(";sent\r\n"), all.size() / u2.size());
    }
};

QTEST_GUILESS_MAIN(TestStopWindows)
#include "tst_stop_win.moc"
