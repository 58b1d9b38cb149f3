#include "JournalRecord.h"

#include <cstdio>

OpenedJournal openJournal(const QString &path)
{
    if (path.isEmpty())
        return {};
    return Journal::open(path);
}

void record(Journal *journal, const SentMessage &message, const QString &error)
{
    if (journal && !journal->record(message, error))
        std::fprintf(stderr, "rs232-send: warning: %s\n", qPrintable(journal->lastError()));
}
