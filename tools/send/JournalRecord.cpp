#include "JournalRecord.h"

#include <cstdio>

std::unique_ptr<Journal> openJournal(const QString &path, QString *error)
{
    if (path.isEmpty())
        return nullptr;
    return Journal::open(path, error);
}

void record(Journal *journal, const SentMessage &message, const QString &error)
{
    if (journal && !journal->record(message, error))
        std::fprintf(stderr, "rs232-send: warning: %s\n", qPrintable(journal->lastError()));
}
