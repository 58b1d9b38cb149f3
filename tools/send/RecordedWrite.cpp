/*
 * Opens the journal if one is named, and pairs the write of a message with its journal row.
 */
#include "RecordedWrite.h"

#include "TBlockSerial.h"

#include <cstdio>

std::unique_ptr<Journal> openJournal(const QString &path, QString *error)
{
    if (path.isEmpty())
        return nullptr;
    return Journal::open(path, error);
}

bool writeRecorded(TBlockSerial &link, Journal *journal, const SentMessage &message)
{
    const bool written = link.writeBytes(message.built.bytes);
    // Recorded after the write, since the row carries its outcome: an empty text for success.
    if (journal && !journal->record(message, written ? QString() : link.lastError()))
        std::fprintf(stderr, "rs232-send: warning: %s\n", qPrintable(journal->lastError()));
    return written;
}
