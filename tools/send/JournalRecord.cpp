/*
 * Opens the journal when a path names one and records messages in it, passing the journal's notice
 * on as a warning after either step; a null journal makes recording a no-op.
 */
#include "JournalRecord.h"

#include "SendExit.h"

MadeObject<Journal> openJournal(const QString &path)
{
    if (path.isEmpty())
        return {};
    MadeObject<Journal> opened = Journal::open(path);
    if (opened.made && !opened.made->notice().isEmpty())
        warn(opened.made->notice());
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
