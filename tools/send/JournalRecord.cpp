#include "JournalRecord.h"

#include "Terminal.h"

OpenedJournal openJournal(const QString &path)
{
    if (path.isEmpty())
        return {};
    OpenedJournal opened = Journal::open(path);
    if (opened.journal && !opened.journal->notice().isEmpty())
        printError(QStringLiteral("rs232-send: warning: ") + opened.journal->notice());
    return opened;
}

void record(Journal *journal, const SentMessage &message, const QString &error)
{
    if (!journal)
        return;
    journal->record(message, error);
    if (const QString notice = journal->notice(); !notice.isEmpty())
        printError(QStringLiteral("rs232-send: warning: ") + notice);
}
