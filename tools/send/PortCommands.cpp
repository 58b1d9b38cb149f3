#include "PortCommands.h"

#include "JournalRecord.h"
#include "LineSettings.h"
#include "LinkPort.h"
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

int sendMessages(const std::optional<QString> &port, const QList<SentMessage> &messages,
                 const QString &journalPath)
{
    const OpenedJournal openedJournal = openJournal(journalPath);
    if (!openedJournal.error.isEmpty())
        return fail(LineFailed, openedJournal.error);
    const std::unique_ptr<Journal> &journal = openedJournal.journal;
    const OpenedPort opened = LinkPort::open(port);
    if (!opened.port)
        return fail(LineFailed, opened.error);
    PlayPort *link = opened.port.get();
    for (const SentMessage &message : messages) {
        const bool sent = link->write(message.built.bytes);
        record(journal.get(), message, sent ? QString() : link->lastError());
        if (!sent)
            return fail(LineFailed, link->lastError());
        // Silence after every message, also the last, so that the device does not read it
        // together with the next one, whether from this run or the next.
        std::this_thread::sleep_for(messageGap);
    }
    return Sent;
}
