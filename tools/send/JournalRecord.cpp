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

void record(Journal *journal, const SentMessage &message, const QString &error,
            std::optional<std::chrono::microseconds> began)
{
    if (!journal)
        return;
    journal->record(message, error, began);
    if (const QString notice = journal->notice(); !notice.isEmpty())
        printError(QStringLiteral("rs232-send: warning: ") + notice);
}
