#include "JournalRecord.h"

#include <cstdio>

OpenedJournal openJournal(const QString &path)
{
    if (path.isEmpty())
        return {};
    return Journal::open(path);
}

void record(Journal *journal, const SentMessage &message, const QString &error,
            std::optional<std::chrono::microseconds> began)
{
    if (journal && !journal->record(message, error, began))
        std::fprintf(stderr, "rs232-send: warning: %s\n", qPrintable(journal->lastError()));
}
