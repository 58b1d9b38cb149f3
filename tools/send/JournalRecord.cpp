#include "JournalRecord.h"

#include "SendExit.h"

OpenedJournal openJournal(const QString &path)
{
    if (path.isEmpty())
        return {};
    OpenedJournal opened = Journal::open(path);
    if (opened.journal && !opened.journal->notice().isEmpty())
        warn(opened.journal->notice());
    return opened;
}

void record(Journal *journal, const SentMessage &message, const QString &error,
            std::optional<std::chrono::microseconds> began)
{
    if (!journal)
        return;
    journal->record(message, error, began);
    if (const QString notice = journal->notice(); !notice.isEmpty())
        warn(notice);
}
