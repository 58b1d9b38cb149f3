// The sentences that the link's failures are shown in, made by linkErrorText() alone.
#include "LinkError.h"
#include "PortListFailure.h"
#include "SystemText.h"

#include <QTest>

namespace {

// Sets only the code and the two names. A row whose sentence needs more, such as a reason or a
// lock file, fills in those fields itself before it is added.
LinkError failure(LinkError::Code code, const QString &port = QStringLiteral("ttyUSB0"),
                  const QString &device = QStringLiteral("/dev/ttyUSB0"))
{
    LinkError error;
    error.code = code;
    error.port = port;
    error.device = device;
    return error;
}

} // namespace

// The first test fixes the wording of each failure, field by field. The second leaves the wording
// alone and checks only how the system's own words are closed, over several kinds of failure.
class TestLinkError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sentences_data()
    {
        using Code = LinkError::Code;
        QTest::addColumn<LinkError>("error");
        QTest::addColumn<QString>("text");
        // The device follows in brackets when it differs from the port's name. Where both are the
        // same, as in the prefix for writing, the name is given once.
        const QString open = "Cannot open port ttyUSB0 (/dev/ttyUSB0): ";
        const QString write = "Cannot write to port /dev/pts/3: ";

        // A LinkError as it is first made stands for no failure, and its text is empty.
        QTest::newRow("none") << LinkError() << "";
        QTest::newRow("no name") << failure(Code::NoPortName, "", "")
                                 << "No port name is given. Type or pick the port to open.";
        QTest::newRow("missing") << failure(Code::NoSuchPort) << open + "there is no such port.";
        // The field what names the thing found in place of a serial port. The row after this one
        // leaves it empty, and the sentence then ends at "not a serial port".
        LinkError console = failure(Code::NotSerial);
        console.what = "the console";
        QTest::newRow("not serial, known")
            << console << open + "it is not a serial port, but the console.";
        QTest::newRow("not serial") << failure(Code::NotSerial, "NUL", "NUL")
                                    << "Cannot open port NUL: it is not a serial port.";
        // The line break is shown as the four characters \x0a and the escape as \x1b. Left as they
        // are, the first would break the sentence in two and the second could act on a terminal
        // that prints it.
        QTest::newRow("a line break in the name, shown escaped as a cell is")
            << failure(Code::NoSuchPort, "/dev/tty\nS0\x1b[2J", "/dev/tty\nS0\x1b[2J")
            << "Cannot open port /dev/tty\\x0aS0\\x1b[2J: there is no such port.";
        // In the source each backslash is written twice, so the name is \\.\COM42 both going in
        // and coming out. Escaping control characters must not double the backslashes of a name.
        QTest::newRow("backslashes, as Windows' names have them, stay single")
            << failure(Code::NoSuchPort, "\\\\.\\COM42", "\\\\.\\COM42")
            << "Cannot open port \\\\.\\COM42: there is no such port.";
        QTest::newRow("full-width digits, shown as typed")
            << failure(Code::NoSuchPort, "COM５", "COM５")
            << "Cannot open port COM５: there is no such port.";
        // Both the group and the owner are set here, and the group decides the advice, since
        // joining it is something the user can do. The owner is named only when no group is given,
        // as in the next case.
        LinkError group = failure(Code::Denied);
        group.group = "dialout";
        group.owner = "root";
        QTest::newRow("denied, a group")
            << group
            << open + "permission denied. Add your user to the group \"dialout\", which owns the "
                      "device, then log in again.";
        LinkError owner = failure(Code::Denied);
        owner.owner = "alice";
        QTest::newRow("denied, the owner")
            << owner << open + "permission denied: only its owner, alice, may write to it.";
        QTest::newRow("in use") << failure(Code::InUse)
                                << open + "it is in use by another program.";
        LinkError unreadable = failure(Code::LockUnreadable);
        unreadable.lockFile = "/run/lock/LCK..ttyUSB0";
        QTest::newRow("lock file names no process")
            << unreadable
            << open + "its lock file /run/lock/LCK..ttyUSB0 names no process (it is empty or "
                      "holds something else), so whether another program uses the port cannot "
                      "be told. If none does, remove the file.";
        // This sentence draws on three fields: the lock file, the number of the process that has
        // ended, and the system's reason why the file could not be removed.
        LinkError stale = failure(Code::LockStale);
        stale.lockFile = "/run/lock/LCK..ttyUSB0";
        stale.lockHolder = 4321;
        stale.reason = "Permission denied";
        QTest::newRow("stale lock kept")
            << stale
            << open + "its lock file /run/lock/LCK..ttyUSB0 is stale (process 4321 has ended), "
                      "but cannot be removed: Permission denied.";
        QTest::newRow("a stopped monitor's link")
            << failure(Code::StaleLink)
            << open + "it is the link of an rs232-monitor that has stopped, and the "
                      "pseudo-terminal it leads to may now be another program's.";
        LinkError system = failure(Code::OpenFailed);
        system.reason = "File name too long";
        QTest::newRow("system reason") << system << open + "File name too long.";
        // The same object can be changed and used again, because the row above has already stored
        // its own copy. This reason brings its full stop, and the sentence must not add another.
        system.reason = "Access is denied.";
        QTest::newRow("a reason with its full stop") << system << open + "Access is denied.";
        QTest::newRow("configure, not open")
            << failure(Code::ConfigureShut)
            << "Cannot set the line of port ttyUSB0 (/dev/ttyUSB0): it is not open.";
        LinkError line = failure(Code::LineRefused, "COM3", "COM3");
        // The rate is part of the sentence, so a refused line tells which speed was asked for. The
        // names are equal here, so COM3 appears once.
        line.baudRate = 19200;
        line.reason = "The parameter is incorrect.";
        QTest::newRow("line refused")
            << line
            << "Cannot set the line of port COM3 to 19200 baud: The parameter is incorrect.";
        // Made from the code alone, without a port or device, as there is no port to name.
        QTest::newRow("a send with no port open")
            << LinkError::of(Code::NoPortOpen) << "No port is open.";
        QTest::newRow("write, not open")
            << failure(Code::WriteShut, "/dev/pts/3", "/dev/pts/3") << write + "it is not open.";
        LinkError gone = failure(Code::WriteFailed, "/dev/pts/3", "/dev/pts/3");
        gone.reason = "Input/output error";
        QTest::newRow("write failed") << gone << write + "Input/output error.";
        // A failed reopening adds a second sentence to the first, which keeps its own reason. With
        // reopenReason set, the addition ends in that reason.
        gone.reopenFailed = true;
        gone.reopenReason = "No such file or directory";
        QTest::newRow("write failed, not reopened")
            << gone
            << write + "Input/output error. It cannot be opened again: No such file or directory.";
        LinkError stall = failure(Code::Stalled, "/dev/pts/3", "/dev/pts/3");
        stall.limit = std::chrono::milliseconds(1011);
        // This value of stall is what leads to "Nothing of this message was sent."; the limit
        // before it is shown in milliseconds, as 1011 ms.
        stall.stall = Stall::Withdrawn;
        QTest::newRow("stalled") << stall
                                 << write + "the device took no data for 1011 ms. Nothing of "
                                            "this message was sent.";
        // No reopenReason is set this time, so the added sentence has to stand without one: "The
        // port cannot be opened again."
        stall.reopenFailed = true;
        QTest::newRow("stalled, not reopened")
            << stall
            << write + "the device took no data for 1011 ms. Nothing of this message was sent. "
                       "The port cannot be opened again.";
        QTest::newRow("gone") << failure(Code::Gone, "/dev/pts/3", "/dev/pts/3")
                              << write + "the device is gone (unplugged or switched off).";
        QTest::newRow("an earlier message pending")
            << failure(Code::EarlierPending, "/dev/pts/3", "/dev/pts/3")
            << write + "the device has not yet taken the rest of an earlier message. This "
                       "message was not sent.";
    }
    void sentences()
    {
        QFETCH(LinkError, error);
        QTEST(linkErrorText(error), "text");
        // No doubled full stop, but for the ones of a lock file's name.
        QVERIFY(!linkErrorText(error).remove(error.lockFile).contains(".."));
    }

    // Every sentence that carries the system's words ends in one full stop, whether those
    // words end in none (POSIX), in their own (Windows, with a line break after it) or in more.
    void systemWordsEndInOneFullStop_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("POSIX") << "Input/output error";
        // The line break comes after the full stop, so it has to be taken off before the end can
        // be looked at. Otherwise the text would seem to lack a stop and would get a second one.
        QTest::newRow("Windows") << "Access is denied.\r\n";
        QTest::newRow("Wine") << "Path not found.";
        QTest::newRow("two") << "Path not found..";
    }
    void systemWordsEndInOneFullStop()
    {
        QFETCH(QString, reason);
        using Code = LinkError::Code;
        // The first two texts come from outside linkErrorText(): the bare helper and the failure
        // to list ports, which takes its reason as a std::string.
        QStringList texts{sentence(reason),
                          QString::fromStdString(portListFailureText(
                              {PortListFailure::Code::Unreadable, "", reason.toStdString()}))};
        // Each code gives two texts, one before and one after the reopening has failed, so a
        // reason makes 8 texts in all with the two above.
        for (const Code code : {Code::OpenFailed, Code::LineRefused, Code::WriteFailed}) {
            LinkError error = failure(code);
            error.reason = reason;
            texts << linkErrorText(error);
            error.reopenFailed = true;
            // With the same words in both places, a reason now ends a sentence in the middle of
            // the text too. The search for ".." covers that stop, which endsWith() cannot see.
            error.reopenReason = reason;
            texts << linkErrorText(error);
        }
        // The default names hold no full stops and no lock file is set, so a ".." found here can
        // come only from the way a reason was closed.
        for (const QString &text : texts)
            QVERIFY2(text.endsWith('.') && !text.contains("..") && !text.contains('\n'),
                     qPrintable(text));
    }
};

// Only texts are made here, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestLinkError)
#include "tst_linkerror.moc"
