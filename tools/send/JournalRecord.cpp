#include "JournalRecord.h"

#include <cstdio>

OpenedJournal openJournal(const QString &path)
{
    if (path.isEmpty())
        return {};
    OpenedJournal opened = Journal::open(path);
    if (opened.journal && !opened.journal->notice().isEmpty())
        std::fprintf(stderr, "rs232-send: warning: %s\n", qPrintable(opened.journal->notice()));
    return opened;
}

void record(Journal *journal, const SentMessage &message, const QString &error)
{
    if (!journal)
        return;
    journal->record(message, error);
    if (const QString notice = journal->notice(); !notice.isEmpty())
        std::fprintf(stderr, "rs232-send: warning: %s\n", qPrintable(notice));
}
