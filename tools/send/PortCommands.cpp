/*
 * Lists the serial ports, explains a missing port name and puts built messages on the line. Each
 * function prints its own result and returns the exit status, so a caller only has to pass that
 * on. Sending works strictly one message at a time: write, reopen and write again if the line was
 * lost, record, then pause. The first message that finally fails ends the run, and those after it
 * are not tried.
 */
#include "PortCommands.h"

#include "JournalRecord.h"
#include "LineSettings.h"
#include "LinkPort.h"
#include "SendCommand.h"
#include "SendExit.h"
#include "SystemPorts.h"

#include <thread>

int listPorts()
{
    const PortNames ports = systemPortNames();
    if (!ports.ok())
        return fail(LineFailed, QString::fromStdString(portListFailureText(*ports.failure)));
    QString text;
    for (const std::string &name : ports.names)
        text += QString::fromStdString(name) + QLatin1Char('\n');
    return printOut(text);
}

int portMissing()
{
    QString text = QStringLiteral("name the port to write to with --port NAME, such as --port "
                                  "%1; nothing was sent.")
                       .arg(examplePortName());
    const PortNames ports = systemPortNames();
    // Exactly one of the three endings is added; only the last announces the names that the loop
    // below appends.
    if (!ports.ok())
        text += QStringLiteral(" The ports cannot be listed: %1")
                    .arg(QString::fromStdString(portListFailureText(*ports.failure)));
    else if (ports.names.empty())
        text += QStringLiteral(" This machine lists no serial port.");
    else
        text += QStringLiteral(" The ports this machine lists:");
    for (const std::string &name : ports.names)
        text += QStringLiteral("\n  ") + QString::fromStdString(name);
    return fail(UsageError, text);
}

int sendMessages(const QString &port, const QList<SentMessage> &messages,
                 const QString &journalPath, std::optional<std::chrono::milliseconds> reconnect)
{
    // Opened before the port, so a journal that cannot be opened ends the run before anything is
    // written.
    const MadeObject<Journal> openedJournal = openJournal(journalPath);
    if (!openedJournal.ok())
        return fail(LineFailed, openedJournal.error);
    const std::unique_ptr<Journal> &journal = openedJournal.made;
    const MadeObject<LinkPort> opened = LinkPort::open(port);
    if (!opened.ok())
        return fail(LineFailed, opened.error);
    LinkPort *link = opened.made.get();
    if (reconnect)
        link->reconnectWithin(*reconnect, {}, warn);
    for (const SentMessage &message : messages) {
        // Set again at each attempt, so the journal gets the start of the last one; without a
        // journal it stays empty.
        std::optional<std::chrono::microseconds> began;
        const auto write = [&] {
            if (journal)
                began = journal->steadyNow();
            return link->write(message.built.bytes);
        };
        bool sent = write();
        // Each successful reconnect earns one more write of the whole message; the loop ends when
        // a write succeeds or reconnect() gives up.
        while (!sent && link->reconnect())
            sent = write();
        // Recorded before the failure return, so the message that ended the run has its row too.
        record(journal.get(), message, sent ? QString() : link->lastError(), began);
        if (!sent)
            return fail(LineFailed, link->lastError());
        // Silence after every message, also the last, so that the device does not read it
        // together with the next one, whether from this run or the next.
        std::this_thread::sleep_for(messageGap);
    }
    return Sent;
}
