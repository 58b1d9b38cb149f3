#include "PortCommands.h"

#include "JournalRecord.h"
#include "LineSettings.h"
#include "LinkPort.h"
#include "SendExit.h"

#include <thread>

int listPorts()
{
    QString error;
    const std::vector<std::string> ports = systemPorts(&error);
    if (!error.isEmpty())
        return fail(LineFailed, error);
    QString text;
    for (const std::string &name : ports)
        text += QString::fromStdString(name) + QLatin1Char('\n');
    return printOut(text);
}

int sendMessages(const std::optional<QString> &port, const QList<SentMessage> &messages,
                 const QString &journalPath, std::optional<std::chrono::milliseconds> reconnect)
{
    QString error;
    const std::unique_ptr<Journal> journal = openJournal(journalPath, &error);
    if (!error.isEmpty())
        return fail(LineFailed, error);
    const std::unique_ptr<LinkPort> link = LinkPort::open(port, &error);
    if (!link)
        return fail(LineFailed, error);
    if (reconnect)
        link->reconnectWithin(*reconnect, {});
    for (const SentMessage &message : messages) {
        bool sent = link->write(message.built.bytes);
        while (!sent && link->reconnect())
            sent = link->write(message.built.bytes);
        record(journal.get(), message, sent ? QString() : link->lastError());
        if (!sent)
            return fail(LineFailed, link->lastError());
        // Silence after every message, also the last, so that the device does not read it
        // together with the next one, whether from this run or the next.
        std::this_thread::sleep_for(messageGap);
    }
    return Sent;
}
